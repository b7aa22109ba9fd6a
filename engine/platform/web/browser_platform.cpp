// SPDX-License-Identifier: MIT
// The page's canvas: the SDL window back end as emscripten's SDL runs it on a canvas
// (the same drawing, sound and pointer handling), with what a browser changes around it:
//  - the host runs several fixed frames in one display callback on a slow device, and
//    only the last of them is drawn, since the browser shows nothing drawn before it;
//  - the screen is kept awake through the page's wake lock, taken again whenever the
//    page comes back into view (the browser drops it when the page is hidden);
//  - the clipboard is the browser's (navigator.clipboard, or the older copy command
//    where a page has no such thing, as over plain http);
//  - links open in a new tab, never in place of the game; a file of the game's data
//    folder is the page's own copy under data/;
//  - a page cannot close itself: it says it cannot quit (the menu shows no SAIR) and a
//    quit request leaves the game running;
//  - while an input field has the keyboard the page focuses an entry of its own, which
//    brings up a phone's on-screen keyboard; what is typed there comes back through
//    zb_typed, in order, a frame for each change of kind (the field takes a frame's
//    text before its keys, so a letter typed after a backspace waits a frame). A tap on
//    a field focuses the entry inside the touch's own handler (zb_tap_focuses_field),
//    as some phone browsers open the keyboard only then; the frame after it only
//    confirms (or undoes) that focus.

#include <emscripten.h>

#include <deque>
#include <string>

#include "engine/engine.h"
#include "engine/page_share.h"
#include "engine/platform/platforms.h"
#include "engine/ui.h"

// clang-format off
EM_JS(void, zb_keep_screen_on, (int on), {
    const lock = Module.zbWakeLock || (Module.zbWakeLock = { wanted: false, sentinel: null, listening: false });
    lock.wanted = !!on;
    if (!navigator.wakeLock) return;
    const take = () => {
        if (!lock.wanted || lock.sentinel || document.visibilityState !== 'visible') return;
        navigator.wakeLock.request('screen').then((sentinel) => {
            lock.sentinel = sentinel;
            sentinel.addEventListener('release', () => { lock.sentinel = null; });
            if (!lock.wanted) sentinel.release();
        }).catch(() => {});  // refused (battery saver, no focus): tried again on the next chance
    };
    if (!lock.listening) {
        lock.listening = true;
        document.addEventListener('visibilitychange', take);
        // Some browsers grant the lock only after a gesture.
        document.addEventListener('pointerup', take);
    }
    if (lock.wanted) take();
    else if (lock.sentinel) lock.sentinel.release();
});

EM_JS(void, zb_open_in_new_tab, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

EM_JS(void, zb_copy_text, (const char* text), {
    Module.zbPage.copyText(UTF8ToString(text)).then((copied) => {
        if (!copied) console.warn('zamborel: the browser did not let the game copy to the clipboard');
    });
});

EM_JS(void, zb_text_entry, (int on), {
    if (Module.zbPage) Module.zbPage.textEntry(!!on);
});
// clang-format on

namespace {

// What the page's entry reported, in order: text, or one press of a key.
struct Typed {
    std::string text;
    const char* key = nullptr;  // "Backspace" or "Return"
};
std::deque<Typed> typedQueue;

// The page is hidden or the phone held upright (the page says, zb_page_away).
bool pageAway = false;

}  // namespace

// Called by the page (page.js) whenever the page is hidden or shown, or a phone is
// turned: 1 while the player cannot see the game.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_page_away(int away) { pageAway = away != 0; }

// Called by the page (page.js): `erase` backspaces, then `text`, then Return if `enter`.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_typed(int erase, const char* text, int enter) {
    // A page cannot send more than a screenful at once; a bound keeps a stuck page finite.
    constexpr std::size_t kMaxQueued = 4096;
    for (int i = 0; i < erase && typedQueue.size() < kMaxQueued; ++i) typedQueue.push_back({{}, "Backspace"});
    if (text && *text && typedQueue.size() < kMaxQueued) typedQueue.push_back({text, nullptr});
    if (enter && typedQueue.size() < kMaxQueued) typedQueue.push_back({{}, "Return"});
}

namespace engine::platform {

namespace {

class BrowserPlatform;
BrowserPlatform* thePage = nullptr;  // the page's one canvas, for the page's calls

class BrowserPlatform final : public Platform {
public:
    explicit BrowserPlatform(std::unique_ptr<Platform> window) : window_(std::move(window)) { thePage = this; }
    ~BrowserPlatform() override {
        if (thePage == this) thePage = nullptr;
    }

    // Whether a touch from `from` to `to` (pixels) is a tap that will focus an input
    // field, asked by the page inside the touch's own handler. A yes means the page
    // focuses its entry there and then; should the game see it otherwise, the next
    // drawn frame puts the focus back.
    bool tapFocusesField(Vec2 from, Vec2 to) {
        if (!engine_) return false;
        InputField* field = engine_->ui().fieldUnder(from);
        if (!field || engine_->ui().fieldUnder(to) != field) return false;
        focusedEarly_ = true;
        return true;
    }

    // Whether that tap lands on a share notice that opens the browser's sheet.
    bool tapOpensShareSheet(Vec2 from, Vec2 to) {
        if (!engine_) return false;
        auto* sheet = dynamic_cast<PageShareSheet*>(&engine_->shareSheet());
        return sheet && sheet->tapOpensSheet(from, to);
    }

    void pollEvents(Input& input) override {
        window_->pollEvents(input);
        // Only what the page says: a hidden page, or a phone held upright behind its
        // "turn it" cover. A page in view but without the focus is still watched.
        setPlayerAway(pageAway);
        bool keysFed = false;
        while (!typedQueue.empty()) {
            Typed& next = typedQueue.front();
            if (next.key) {
                input.keyDown(next.key);
                input.keyUp(next.key);
                keysFed = true;
            } else {
                if (keysFed) break;
                input.textInput(next.text);
            }
            typedQueue.pop_front();
        }
    }
    int screenWidth() const override { return window_->screenWidth(); }
    int screenHeight() const override { return window_->screenHeight(); }

    void render(Engine& engine) override {
        engine_ = &engine;
        if (bool typing = engine.ui().typing(); typing != typing_ || (focusedEarly_ && !typing)) {
            typing_ = typing;
            zb_text_entry(typing ? 1 : 0);
        }
        focusedEarly_ = false;
        if (framesLeft() > 1 && !pictureWanted()) return;
        window_->setPictureWanted(pictureWanted());
        window_->render(engine);
    }

    bool capture(Image& out) override { return window_->capture(out); }
    AudioDevice& audio() override { return window_->audio(); }

    void openUrl(std::string_view url) override {
        Platform::openUrl(url);
        // The game's data folder is the page's "data/" (the how-to-play page is there).
        constexpr std::string_view kData = "file:///data/";
        std::string target(url);
        if (url.substr(0, kData.size()) == kData) target = "data/" + std::string(url.substr(kData.size()));
        zb_open_in_new_tab(target.c_str());
    }

    void setClipboardText(std::string_view text) override {
        Platform::setClipboardText(text);
        zb_copy_text(std::string(text).c_str());
    }

    void keepScreenOn(bool on) override {
        Platform::keepScreenOn(on);
        zb_keep_screen_on(on ? 1 : 0);
    }

    void requestQuit() override {}
    bool canQuit() const override { return false; }

private:
    std::unique_ptr<Platform> window_;
    Engine* engine_ = nullptr;  // the engine this page draws, known from its first frame
    bool typing_ = false;
    bool focusedEarly_ = false;
};

}  // namespace

}  // namespace engine::platform

// Called by the page (page.js) in a touch's end handler, with the touch's start and end
// in canvas pixels: 1 when that tap focuses an input field, so the page can focus its
// entry inside the gesture (a phone browser may open its keyboard for no other focus).
extern "C" EMSCRIPTEN_KEEPALIVE int zb_tap_focuses_field(float x0, float y0, float x1, float y1) {
    using engine::platform::thePage;
    return thePage && thePage->tapFocusesField({x0, y0}, {x1, y1}) ? 1 : 0;
}

// The same, for a tap on a share notice that asks for one: 1 when the page is to open
// the browser's share sheet there and then.
extern "C" EMSCRIPTEN_KEEPALIVE int zb_tap_opens_sheet(float x0, float y0, float x1, float y1) {
    using engine::platform::thePage;
    return thePage && thePage->tapOpensShareSheet({x0, y0}, {x1, y1}) ? 1 : 0;
}

namespace engine::platform {

std::unique_ptr<Platform> makeBrowserPlatform(const WindowOptions& options, Log& log) {
    WindowOptions canvas = options;
    canvas.highDensity = true;  // sharp text on a phone's dense screen
    std::unique_ptr<Platform> window = makeWindowPlatform(canvas, log);
    if (!window) return nullptr;
    return std::make_unique<BrowserPlatform>(std::move(window));
}

}  // namespace engine::platform
