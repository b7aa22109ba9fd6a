// SPDX-License-Identifier: MIT
// The desktop (and later phone) back end: one resizable window, a GPU renderer with a
// software fallback, the mixer for sound, and SDL events turned into engine Input.
//
// Mouse and touch both drive the one pointer. SDL also sends a synthetic copy of each
// event in the other form (a mouse event for a finger, and a finger event for the mouse
// when asked to); those copies are dropped here so one tap counts once.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include <SDL.h>
#include <SDL_opengl.h>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/platform/platforms.h"
#include "engine/platform/renderer.h"
#include "engine/startup.h"

namespace engine::platform {

namespace {

// Key names as the game asks for them (Input::axis reads "Left", "A"...).
std::string keyName(SDL_Keycode k) {
    // SDL's letter keycodes are the lowercase ASCII codes, so the offset from 'a' gives the
    // capital: SDLK_d is 3 past SDLK_a and becomes "D". Shift does not change the keycode, so a
    // held Shift gives the same name.
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('A' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
    switch (k) {
    case SDLK_LEFT: return "Left";
    case SDLK_RIGHT: return "Right";
    case SDLK_UP: return "Up";
    case SDLK_DOWN: return "Down";
    case SDLK_SPACE: return "Space";
    case SDLK_ESCAPE: return "Escape";
    // Both Enter keys report one name, so a game that asks for "Return" hears the keypad too.
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Return";
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_KP_PLUS: return "KeypadPlus";
    case SDLK_KP_MINUS: return "KeypadMinus";
    default: break;
    }
    // SDL answers with an empty string for a key it has no name for; handle() skips empty names,
    // so such a key never reaches Input.
    const char* name = SDL_GetKeyName(k);
    return name ? std::string(name) : std::string();
}

class WindowPlatform final : public Platform {
public:
    // The screen size is read once here, because no resize event needs to arrive before the first
    // frame. Text input stays on for the whole life of the window, which is what makes SDL send
    // the SDL_TEXTINPUT events that handle() forwards.
    WindowPlatform(SDL_Window* window, SDL_Renderer* sdl, Log& log, FontFiles fonts, std::unique_ptr<AudioDevice> audio)
        : log_(log), window_(window), sdl_(sdl), renderer_(std::make_unique<Renderer>(sdl, log, std::move(fonts))) {
        startup::mark("text painter ready");
        updateScreenSize();
        setAudio(std::move(audio));
        SDL_StartTextInput();
    }

    ~WindowPlatform() override {
        // The sound device goes first, before any of SDL is shut down: its opener may
        // still be starting SDL's audio on a worker (a window closed at once), and SDL
        // must not be quit under it, nor its counts of started parts changed from two
        // threads at once.
        setAudio(nullptr);
        SDL_StopTextInput();
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last one out shuts SDL down whole, releasing what subsystems keep
        // process-wide (the desktop bus connection among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    void pollEvents(Input& input) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, input);
    }

    void render(Engine& engine) override {
        int w = screenWidth(), h = screenHeight();
        renderer_->draw(engine, w, h);
        // Reading back stalls a GPU, so only for a frame someone wants to keep.
        if (pictureWanted() && renderer_->readPixels(last_, w, h)) haveFrame_ = true;
        // The read-back above has to come first, since SDL leaves the back buffer's contents
        // undefined once it is presented.
        SDL_RenderPresent(sdl_);
        if (!presented_) {
            presented_ = true;
            startup::mark("first frame presented");
        }
    }

    // Gives the last frame that was read back, which may be older than the one on screen; false
    // until one read has succeeded. A later failed read does not clear the flag.
    bool capture(Image& out) override {
        if (!haveFrame_) return false;
        out = last_;
        return true;
    }

    Vec2 measureText(std::string_view utf8, int pixelSize, bool bold, int wrapWidth) override {
        TextRequest request;
        request.pixelSize = pixelSize;
        request.bold = bold;
        request.wrapWidth = wrapWidth;
        int w = 0, h = 0;
        // Without a font the base class's measure stands in, so layout still gets a size.
        if (!renderer_->text().measure(std::string(utf8), request, w, h))
            return Platform::measureText(utf8, pixelSize, bold, wrapWidth);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

    void openUrl(std::string_view url) override {
        Platform::openUrl(url);
        // A string_view need not end in a zero byte, and SDL takes a C string, hence the copy.
        std::string u(url);
        if (SDL_OpenURL(u.c_str()) != 0) log_.warning("cannot open '" + u + "': " + SDL_GetError());
    }

    void setClipboardText(std::string_view text) override {
        Platform::setClipboardText(text);
        std::string t(text);
        if (SDL_SetClipboardText(t.c_str()) != 0) log_.warning(std::string("cannot copy to the clipboard: ") + SDL_GetError());
    }

    void setFullScreen(bool on) override {
        // The desktop's own resolution, not a mode change: quick to toggle, and the
        // canvas scales to whatever size the window takes.
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            log_.warning(std::string("cannot ") + (on ? "enter" : "leave") + " full screen: " + SDL_GetError());
            return;
        }
        Platform::setFullScreen(on);
        updateScreenSize();
    }

    void setIcon(const Image& icon) override {
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
            return;
        // SDL copies the pixels: the surface only lends them for the call.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                                                  icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) {
            log_.warning(std::string("no window icon: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void keepScreenOn(bool on) override {
        Platform::keepScreenOn(on);
        if (on) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }

private:
    // The renderer's output size is in drawing pixels; the window size, in points, is used only
    // when that fails or is not positive. If neither is positive the previous screen size stays.
    void updateScreenSize() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0 || w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
        if (w > 0 && h > 0) setScreenSize(w, h);
    }

    // Window points to drawing pixels (they differ on high-density screens).
    Vec2 pixels(int x, int y) const {
        // A window 1280 points wide with a 2560 pixel output gives a factor of 2, so a click at x
        // = 100 becomes 200. The window size is asked for on each call, and a zero size falls back
        // to a factor of 1.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        float sx = ww > 0 ? static_cast<float>(screenWidth()) / static_cast<float>(ww) : 1.0f;
        float sy = wh > 0 ? static_cast<float>(screenHeight()) / static_cast<float>(wh) : 1.0f;
        return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
    }
    // SDL gives finger positions as fractions of the window, so 0.5 across a 2560 pixel screen is
    // 1280; the window's size in points plays no part.
    Vec2 fingerPixels(float nx, float ny) const {
        return {nx * static_cast<float>(screenWidth()), ny * static_cast<float>(screenHeight())};
    }

    // Swaps SDL's 64-bit finger ids for small ints counted from 1. Only a finger going down may
    // create one; motion or a lift from an unknown finger gets -1 and is dropped by the caller.
    int fingerId(SDL_FingerID f, bool create) {
        auto it = fingers_.find(f);
        if (it != fingers_.end()) return it->second;
        if (!create) return -1;
        int id = nextFinger_;
        nextFinger_ = nextFinger_ >= 1000000 ? 1 : nextFinger_ + 1;
        fingers_[f] = id;
        return id;
    }

    void handle(const SDL_Event& e, Input& input) {
        switch (e.type) {
        case SDL_QUIT: requestQuit(); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: updateScreenSize(); break;
            // A window the player left, or put away, is not being watched.
            case SDL_WINDOWEVENT_FOCUS_LOST: focusLost_ = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focusLost_ = false; break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: putAway_ = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: putAway_ = false; break;
            default: break;
            }
            setPlayerAway(focusLost_ || putAway_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.pointerDown(pixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.pointerUp(pixels(e.button.x, e.button.y));
            // What a long press is on a touch screen, a right click is with a mouse.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_RIGHT)
                input.secondaryClick(pixels(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) input.pointerMove(pixels(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
                input.touchDown(fingerId(e.tfinger.fingerId, true), fingerPixels(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) {
                int id = fingerId(e.tfinger.fingerId, false);
                if (id >= 0) input.touchMove(id, fingerPixels(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERUP:
            if (e.tfinger.touchId != SDL_MOUSE_TOUCHID) {
                int id = fingerId(e.tfinger.fingerId, false);
                if (id >= 0) input.touchUp(id, fingerPixels(e.tfinger.x, e.tfinger.y));
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) {
                std::string name = keyName(e.key.keysym.sym);
                if (!name.empty()) input.keyDown(name);
            }
            break;
        case SDL_KEYUP: {
            std::string name = keyName(e.key.keysym.sym);
            if (!name.empty()) input.keyUp(name);
            break;
        }
        case SDL_TEXTINPUT: input.textInput(e.text.text); break;
        default: break;
        }
    }

    Log& log_;
    SDL_Window* window_;
    SDL_Renderer* sdl_;
    std::unique_ptr<Renderer> renderer_;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    bool focusLost_ = false, putAway_ = false;
    Image last_;
    bool haveFrame_ = false;
    bool presented_ = false;
};

// A device node that a GPU driver draws through. Without one Mesa's GL can only be a
// software rasterizer, and a GL context made just to learn that costs a tenth of a
// second of the launch.
bool gpuDevicePresent() {
#if defined(__linux__) && !defined(__ANDROID__)
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    for (const char* node : {"/dev/nvidiactl", "/dev/nvidia0", "/dev/dxg"})
        if (fs::exists(node, ec)) return true;
    return false;
#else
    return true;  // no cheap way to tell here: the GL itself is asked
#endif
}

// The GL renderer string of the context the SDL renderer just made current; empty
// when the renderer draws without GL.
std::string glRendererName(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl, &info) != 0 || !info.name || std::string(info.name).rfind("opengl", 0) != 0) return {};
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get ? get(GL_RENDERER) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

SDL_Renderer* softwareRenderer(SDL_Window* window) {
    // The window's own pixels (shared memory with the X server), not a GL texture that
    // a software rasterizer would shade again at every present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// The renderer the window draws with, the choice and its reason logged. No vsync: the
// app paces its own frames at 60 per second.
SDL_Renderer* openRenderer(SDL_Window* window, Drawing drawing, Log& log) {
#ifdef __EMSCRIPTEN__
    // The browser decides what draws WebGL; its software path is still the cheapest.
    if (drawing == Drawing::Auto) drawing = Drawing::Gpu;
#endif
    if (drawing == Drawing::Auto && !gpuDevicePresent()) {
        log.info("drawing in software: no GPU device on this machine (--renderer gpu draws through GL anyway)");
        return softwareRenderer(window);
    }
    if (drawing == Drawing::Software) {
        log.info("drawing in software (--renderer software)");
        return softwareRenderer(window);
    }
    SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdl) {
        log.info(std::string("no GPU renderer (") + SDL_GetError() + "): drawing in software");
        return softwareRenderer(window);
    }
    const std::string gl = glRendererName(sdl);
    if (drawing == Drawing::Auto && isSoftwareRasterizer(gl)) {
        log.info("drawing in software: the only GL here is a software rasterizer (" + gl +
                 "; --renderer gpu draws through it anyway)");
        SDL_DestroyRenderer(sdl);
        if (SDL_Renderer* software = softwareRenderer(window)) return software;
        log.warning(std::string("no software renderer (") + SDL_GetError() + "): drawing through " + gl);
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    SDL_RendererInfo info;
    const char* name = SDL_GetRendererInfo(sdl, &info) == 0 && info.name ? info.name : "?";
    log.info(std::string("drawing through the GPU renderer (") + name + (gl.empty() ? "" : ": " + gl) + ")");
    return sdl;
}

}  // namespace

bool isSoftwareRasterizer(std::string_view glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

void keepOffAbsentSessionBus() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

std::unique_ptr<Platform> makeWindowPlatform(const WindowOptions& options, Log& log) {
    startup::mark("video starting");
    keepOffAbsentSessionBus();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log.error(std::string("no window can open: ") + SDL_GetError());
        return nullptr;
    }
    // The sound device opens meanwhile (a sound server can keep it a tenth of a second).
    std::unique_ptr<AudioDevice> audio = makeAudioDeviceAside(log);
    auto giveUp = [&] {
        audio.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    };
    int w = options.width > 0 ? options.width : 1280;
    int h = options.height > 0 ? options.height : 720;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.highDensity ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          flags);
    if (!window) {
        log.error(std::string("no window can open: ") + SDL_GetError());
        giveUp();
        return nullptr;
    }
    startup::mark("window made");
    SDL_Renderer* sdl = openRenderer(window, options.drawing, log);
    if (!sdl) {
        log.error(std::string("no renderer for the window: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        giveUp();
        return nullptr;
    }
    startup::mark("renderer made");
    return std::make_unique<WindowPlatform>(window, sdl, log, options.fonts, std::move(audio));
}

}  // namespace engine::platform
