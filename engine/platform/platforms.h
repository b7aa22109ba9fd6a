// SPDX-License-Identifier: MIT
#pragma once
// The back ends the app can run on, made by name of what they need: a real window
// (GPU drawing, mixer sound, mouse, touch and keys) or a headless machine (no window,
// off-screen drawing on request, recorded sound). Nothing here exposes SDL: the app
// and the game only ever hold an engine::Platform.
//
// The Log passed in must outlive the platform: the platform writes its warnings there
// (a font that cannot load, a URL that cannot open) for as long as it lives.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/page_share.h"
#include "engine/platform.h"

namespace engine::platform {

// The text faces; the defaults carry every Portuguese glyph ("MÁXIMO", "FUMAÇA").
struct FontFiles {
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// How the window draws. Auto: through the GPU where one draws, else (the only GL a
// software rasterizer) with SDL's software renderer straight to the window's pixels,
// which skips the rasterizer's shading and is several times cheaper. The page always
// draws through the browser's WebGL.
enum class Drawing { Auto, Gpu, Software };

// True for the GL renderer strings of software rasterizers (Mesa's llvmpipe, softpipe
// and swrast), whatever their case and version text.
bool isSoftwareRasterizer(std::string_view glRenderer);

struct WindowOptions {
    int width = 1280, height = 720;  // landscape, like the phones the game is made for
    std::string title = "ZAMBOREL";
    FontFiles fonts;
    // Draw at the screen's own pixel density (a phone's 2 or 3 pixels per point), not
    // at one pixel per point scaled up.
    bool highDensity = false;
    Drawing drawing = Drawing::Auto;
};

// nullptr, with one error line in the log, when no window can open (no display).
std::unique_ptr<engine::Platform> makeWindowPlatform(const WindowOptions& options, engine::Log& log);

#ifdef __EMSCRIPTEN__
// The page's canvas in a browser: the window above, drawn once per display callback,
// with the page's wake lock and links opened in a new tab. nullptr as above.
std::unique_ptr<engine::Platform> makeBrowserPlatform(const WindowOptions& options, engine::Log& log);
// What the page does with a share: the browser's share sheet, or a download and the
// clipboard (engine/page_share.h).
std::unique_ptr<engine::SharePage> makeBrowserSharePage();
#endif

// Before SDL's first start, on the game's thread. With no session bus in the
// environment, SDL's D-Bus client would spawn a helper to find one from a process that
// already has threads (the sound device opens on a worker); a child forked while a
// worker holds the allocator's lock can hang before it execs, and the game with it. A
// bus started that way serves nobody, so an absent bus is named absent instead.
void keepOffAbsentSessionBus();

// Never fails: needs no display and no sound device.
std::unique_ptr<engine::Platform> makeHeadlessPlatform(int width, int height, engine::Log& log, FontFiles fonts = {});

// The mixer on the machine's sound device; when none can open, one info line and a
// recording device instead, so the game carries on silently.
std::unique_ptr<engine::AudioDevice> makeAudioDevice(engine::Log& log);
// The same, opened on a worker thread (where there are threads): returned at once, it
// plays as soon as the device is there and keeps what was started before (a
// DeferredAudioDevice). Call it once SDL's video is up, so the two never start SDL
// together.
std::unique_ptr<engine::AudioDevice> makeAudioDeviceAside(engine::Log& log);

}  // namespace engine::platform
