// SPDX-License-Identifier: MIT
#include "engine/platform/text_painter.h"

#include <algorithm>
#include <cstdint>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/platform/draw_util.h"

namespace engine::platform {

namespace {
// Frames a text texture survives undrawn: long enough for a panel that blinks, short
// enough that a score counting up keeps only a handful.
constexpr std::uint64_t kKeepFrames = 120;
}  // namespace

TextPainter::TextPainter(SDL_Renderer* renderer, Log& log, FontFiles fonts, Atlas* atlas)
    : renderer_(renderer), log_(log), atlas_(atlas), files_(std::move(fonts)) {
    // TTF_Init and TTF_Quit are counted in pairs, so this flag decides whether the destructor
    // quits. It also makes font() return null, and through it render() gives an empty result and
    // measure() gives false.
    if (TTF_Init() == 0) ttfReady_ = true;
    else log_.warning(std::string("text engine cannot start: ") + TTF_GetError() + "; texts are not drawn");
}

// Textures go back first, so the renderer and the atlas must both outlive the painter. Fonts have
// to be closed before TTF_Quit takes the library down.
TextPainter::~TextPainter() {
    for (auto& [key, entry] : textures_) release(entry);
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextPainter::font(int pixelSize, bool bold, int outline) {
    if (!ttfReady_) return nullptr;
    // Clamped before the key is built, so requests for 600 and 512 pixels share one cached font.
    pixelSize = std::clamp(pixelSize, 1, 512);
    outline = std::clamp(outline, 0, 32);
    FontKey key{pixelSize, bold, outline};
    auto it = fonts_.find(key);
    // The stored pointer may be null: a face that failed to load is remembered and its file is not
    // opened again.
    if (it != fonts_.end()) return it->second;
    const std::string& path = bold ? files_.bold : files_.regular;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f && bold) {
        // A missing bold face is not worth losing the text for.
        f = font(pixelSize, false, outline);
        if (!warnedBold_) {
            warnedBold_ = true;
            log_.warning("bold font '" + path + "' cannot load; using the regular face");
        }
        fonts_[key] = f;
        return f;
    }
    if (!f) {
        if (!warnedRegular_) {
            warnedRegular_ = true;
            log_.warning("font '" + path + "' cannot load: " + TTF_GetError() + "; texts are not drawn");
        }
    } else if (outline > 0) {
        // The outline is state of the opened font, not of a single drawing call, which is why it
        // is part of the key and each width has its own entry.
        TTF_SetFontOutline(f, outline);
    }
    fonts_[key] = f;
    return f;
}

int TextPainter::lineHeight(int pixelSize, bool bold) {
    TTF_Font* f = font(pixelSize, bold, 0);
    return f ? TTF_FontLineSkip(f) : 0;
}

TextPainter::Rendered TextPainter::render(const std::string& utf8, const TextRequest& request) {
    if (utf8.empty()) return {};
    int size = std::clamp(request.pixelSize, 1, 512);
    int outline = std::clamp(request.outline, 0, 32);
    int wrap = std::max(0, request.wrapWidth);
    // Built from the cleaned values: size 600 with wrap -5 finds the same texture as size 512 with
    // wrap 0.
    TextKey key{utf8, size, request.bold, outline, wrap, static_cast<int>(request.align)};
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        // This stamp is what keeps a label alive in endFrame().
        it->second.lastUsed = frame_;
        return it->second.rendered;
    }
    TTF_Font* f = font(size, request.bold, outline);
    if (!f) return {};

    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    // Only the wrapped call breaks lines at '\n'. With a wrap of 0 it breaks nowhere else.
    bool multiLine = wrap > 0 || utf8.find('\n') != std::string::npos;
    if (multiLine) {
        int align = request.align == LineAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                    : request.align == LineAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                        : TTF_WRAPPED_ALIGN_LEFT;
        // Alignment stays set on the shared font, so it is set again before each wrapped block.
        TTF_SetFontWrappedAlign(f, align);
        surface = TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), white, static_cast<Uint32>(wrap));
    } else {
        surface = TTF_RenderUTF8_Blended(f, utf8.c_str(), white);
    }
    if (!surface) return {};  // e.g. only characters the face lacks: nothing to show
    Entry entry;
    entry.lastUsed = frame_;
    Rendered& out = entry.rendered;
    out.width = surface->w;
    out.height = surface->h;
    out.serial = newContentSerial();
    // Both sides must fit a page; a larger label gets a texture of its own below.
    if (atlas_ && surface->w <= atlas_->largest() && surface->h <= atlas_->largest()) {
        if (SDL_Surface* bytes = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0)) {
            if (SDL_LockSurface(bytes) == 0) {
                // The pitch goes along because surface rows may be longer than width times 4
                // bytes.
                if (atlas_->put(static_cast<const std::uint8_t*>(bytes->pixels), bytes->w, bytes->h, bytes->pitch,
                                entry.slot)) {
                    out.texture = entry.slot.texture;
                    out.src = entry.slot.rect;
                }
                SDL_UnlockSurface(bytes);
            }
            SDL_FreeSurface(bytes);
        }
    }
    // Reached without an atlas, with a label too large for it, or when converting, locking or
    // placing the pixels failed.
    if (!out.texture) {
        out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
        out.src = {0, 0, surface->w, surface->h};
    }
    SDL_FreeSurface(surface);
    // Nothing is cached here, so the next call for this text tries again.
    if (!out.texture) return {};
    textures_[key] = entry;
    return out;
}

void TextPainter::release(Entry& entry) {
    // A page holds other labels too, so only the slot is given back; destroying the texture would
    // take them with it.
    if (entry.slot.texture) {
        if (atlas_) atlas_->release(entry.slot);
    } else if (entry.rendered.texture) {
        SDL_DestroyTexture(entry.rendered.texture);
    }
    // Cleared so that a second release of the same entry does nothing.
    entry = {};
}

bool TextPainter::measure(const std::string& utf8, const TextRequest& request, int& width, int& height) {
    width = height = 0;
    int size = std::clamp(request.pixelSize, 1, 512);
    TTF_Font* f = font(size, request.bold, 0);
    if (!f) return false;
    // Empty text is a success of 0 by 0; false is kept for a missing font.
    if (utf8.empty()) return true;
    int wrap = std::max(0, request.wrapWidth);
    TextKey key{utf8, size, request.bold, 0, wrap, 0};
    if (auto it = measured_.find(key); it != measured_.end()) {
        width = it->second.first;
        height = it->second.second;
        return true;
    }
    if (wrap > 0 || utf8.find('\n') != std::string::npos) {
        // The wrapping rules are the face's own: measured by laying the text out.
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
        if (surface) {
            width = surface->w;
            height = surface->h;
            SDL_FreeSurface(surface);
        }
    } else if (TTF_SizeUTF8(f, utf8.c_str(), &width, &height) != 0) {
        width = height = 0;
    }
    // A label that changes every frame (a score) must not grow this without end.
    if (measured_.size() >= 2048) measured_.clear();
    measured_[key] = {width, height};
    return true;
}

void TextPainter::endFrame() {
    ++frame_;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A label last drawn at frame 10 stays at frame 130 (difference 120) and goes at 131.
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            // Released before the erase, which destroys the only record of the texture or slot.
            release(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::platform
