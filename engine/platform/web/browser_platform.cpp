// The page's canvas: the SDL window back end as emscripten's SDL runs it on a canvas
// (the same drawing, sound and pointer handling), with what a browser changes around it:
//  - the host runs several fixed frames in one display callback on a slow device, and
//    only the last of them is drawn, since the browser shows nothing drawn before it;
//  - the screen is kept awake through the page's wake lock, taken again whenever the
//    page comes back into view (the browser drops it when the page is hidden);
//  - links open in a new tab, never in place of the game; a file of the game's data
//    folder is the page's own copy under data/;
//  - a page cannot close itself, so a quit request leaves the game running;
//  - while an input field has the keyboard the page focuses an entry of its own, which
//    brings up a phone's on-screen keyboard; what is typed there comes back through
//    zb_typed, in order, a frame for each change of kind (the field takes a frame's
//    text before its keys, so a letter typed after a backspace waits a frame).

#include <emscripten.h>

#include <deque>
#include <string>

#include "engine/engine.h"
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

}  // namespace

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

class BrowserPlatform final : public Platform {
public:
    explicit BrowserPlatform(std::unique_ptr<Platform> window) : window_(std::move(window)) {}

    void pollEvents(Input& input) override {
        window_->pollEvents(input);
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
        if (bool typing = engine.ui().typing(); typing != typing_) {
            typing_ = typing;
            zb_text_entry(typing ? 1 : 0);
        }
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

    void keepScreenOn(bool on) override {
        Platform::keepScreenOn(on);
        zb_keep_screen_on(on ? 1 : 0);
    }

    void requestQuit() override {}

private:
    std::unique_ptr<Platform> window_;
    bool typing_ = false;
};

}  // namespace

std::unique_ptr<Platform> makeBrowserPlatform(const WindowOptions& options, Log& log) {
    WindowOptions canvas = options;
    canvas.highDensity = true;  // sharp text on a phone's dense screen
    std::unique_ptr<Platform> window = makeWindowPlatform(canvas, log);
    if (!window) return nullptr;
    return std::make_unique<BrowserPlatform>(std::move(window));
}

}  // namespace engine::platform
