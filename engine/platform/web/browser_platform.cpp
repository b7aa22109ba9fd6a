// The page's canvas: the SDL window back end as emscripten's SDL runs it on a canvas
// (the same drawing, sound and pointer handling), with what a browser changes around it:
//  - the host runs several fixed frames in one display callback on a slow device, and
//    only the last of them is drawn, since the browser shows nothing drawn before it;
//  - the screen is kept awake through the page's wake lock, taken again whenever the
//    page comes back into view (the browser drops it when the page is hidden);
//  - links open in a new tab, never in place of the game;
//  - a page cannot close itself, so a quit request leaves the game running.

#include <emscripten.h>

#include "engine/engine.h"
#include "engine/platform/platforms.h"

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
// clang-format on

namespace engine::platform {

namespace {

class BrowserPlatform final : public Platform {
public:
    explicit BrowserPlatform(std::unique_ptr<Platform> window) : window_(std::move(window)) {}

    void pollEvents(Input& input) override { window_->pollEvents(input); }
    int screenWidth() const override { return window_->screenWidth(); }
    int screenHeight() const override { return window_->screenHeight(); }

    void render(Engine& engine) override {
        if (framesLeft() > 1 && !pictureWanted()) return;
        window_->setPictureWanted(pictureWanted());
        window_->render(engine);
    }

    bool capture(Image& out) override { return window_->capture(out); }
    AudioDevice& audio() override { return window_->audio(); }

    void openUrl(std::string_view url) override {
        Platform::openUrl(url);
        zb_open_in_new_tab(std::string(url).c_str());
    }

    void keepScreenOn(bool on) override {
        Platform::keepScreenOn(on);
        zb_keep_screen_on(on ? 1 : 0);
    }

    void requestQuit() override {}

private:
    std::unique_ptr<Platform> window_;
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
