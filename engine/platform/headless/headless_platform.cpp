// SPDX-License-Identifier: MIT
// The headless machine: no window, no display, no sound device. Frames are drawn
// only while a picture is wanted (a screenshot, a test looking at pixels), with SDL's
// software renderer on a surface in memory, which needs no video driver at all and
// gives the same pixels on every machine. Sounds go to the base's recorder.

#include <SDL.h>

#include "engine/engine.h"
#include "engine/platform/platforms.h"
#include "engine/platform/renderer.h"
#include "engine/platform/text_painter.h"

namespace engine::platform {

namespace {

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform(int width, int height, Log& log, FontFiles fonts) : log_(log), fonts_(std::move(fonts)) {
        setScreenSize(width > 0 ? width : 1, height > 0 ? height : 1);
    }
    ~HeadlessPlatform() override { release(); }

    void render(Engine& engine) override {
        if (!pictureWanted()) return;
        if (!ensureTarget()) return;
        renderer_->draw(engine, surface_->w, surface_->h);
        if (renderer_->readPixels(last_, surface_->w, surface_->h)) haveFrame_ = true;
    }

    bool capture(Image& out) override {
        if (!haveFrame_) return false;
        out = last_;
        return true;
    }

    // Measured with the real faces even when nothing is drawn, so a layout checked
    // headless is the one a window shows.
    Vec2 measureText(std::string_view utf8, int pixelSize, bool bold, int wrapWidth) override {
        if (!measurer_) measurer_ = std::make_unique<TextPainter>(nullptr, log_, fonts_);
        TextRequest request;
        request.pixelSize = pixelSize;
        request.bold = bold;
        request.wrapWidth = wrapWidth;
        int w = 0, h = 0;
        if (!measurer_->measure(std::string(utf8), request, w, h))
            return Platform::measureText(utf8, pixelSize, bold, wrapWidth);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

private:
    // The target follows the screen size, which a test or the app may change.
    bool ensureTarget() {
        int w = screenWidth(), h = screenHeight();
        if (surface_ && surface_->w == w && surface_->h == h) return true;
        release();
        if (w <= 0 || h <= 0) return false;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
        if (!sdl_) {
            if (!failed_) log_.error(std::string("headless drawing cannot start: ") + SDL_GetError());
            failed_ = true;
            release();
            return false;
        }
        renderer_ = std::make_unique<Renderer>(sdl_, log_, fonts_);
        return true;
    }

    void release() {
        renderer_.reset();  // its textures belong to the SDL renderer: they go first
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
        sdl_ = nullptr;
        surface_ = nullptr;
    }

    Log& log_;
    FontFiles fonts_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TextPainter> measurer_;
    Image last_;
    bool haveFrame_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform(int width, int height, Log& log, FontFiles fonts) {
    return std::make_unique<HeadlessPlatform>(width, height, log, std::move(fonts));
}

}  // namespace engine::platform
