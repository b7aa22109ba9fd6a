// SPDX-License-Identifier: MIT
#pragma once
// Turns strings into textures with SDL_ttf. Each distinct (string, size, face,
// outline, wrap width, alignment) is rendered once, white, and tinted at draw time, so
// a HUD that shows the same labels every frame costs one texture each. Textures not
// drawn for a couple of seconds are dropped: a counter that changes every frame does
// not pile up textures.
//
// A font file that cannot load is logged once and its texts are skipped. Given an
// Atlas, labels are put in its pages (beside the art they are drawn among) when they fit.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "engine/log.h"
#include "engine/platform/atlas.h"
#include "engine/platform/platforms.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine::platform {

enum class LineAlign { Left, Center, Right };

struct TextRequest {
    int pixelSize = 16;
    bool bold = false;
    int outline = 0;    // pixels of outline around each glyph; 0 for the plain face
    int wrapWidth = 0;  // pixels; 0 keeps each line whole
    LineAlign align = LineAlign::Left;  // of the lines inside a wrapped block
};

class TextPainter {
public:
    TextPainter(SDL_Renderer* renderer, Log& log, FontFiles fonts, Atlas* atlas = nullptr);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    struct Rendered {
        SDL_Texture* texture = nullptr;  // white glyphs on transparent
        SDL_Rect src{0, 0, 0, 0};         // where in it (an atlas page holds others too)
        int width = 0, height = 0;
        std::uint64_t serial = 0;  // this painting of it (newContentSerial)
    };
    // nullptr texture when the text is empty or no font could load. The texture stays
    // valid until the next endFrame().
    Rendered render(const std::string& utf8, const TextRequest& request);
    // The size render() would give, without making a texture (the renderer may be
    // null for a painter that only measures). False without a font.
    bool measure(const std::string& utf8, const TextRequest& request, int& width, int& height);
    // Height of one line of the face, pixels (0 without a font).
    int lineHeight(int pixelSize, bool bold);
    // Ends a frame of drawing: forgets textures that have not been used for a while.
    void endFrame();

    std::size_t cachedTextures() const { return textures_.size(); }

private:
    TTF_Font* font(int pixelSize, bool bold, int outline);

    using FontKey = std::tuple<int, bool, int>;
    using TextKey = std::tuple<std::string, int, bool, int, int, int>;
    struct Entry {
        Rendered rendered;
        Atlas::Slot slot;  // in a page when slot.texture is set, else rendered.texture is its own
        std::uint64_t lastUsed = 0;
    };
    void release(Entry& entry);

    SDL_Renderer* renderer_;
    Log& log_;
    Atlas* atlas_;
    FontFiles files_;
    bool ttfReady_ = false;
    bool warnedRegular_ = false, warnedBold_ = false;
    std::map<FontKey, TTF_Font*> fonts_;
    std::map<TextKey, Entry> textures_;
    std::map<TextKey, std::pair<int, int>> measured_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine::platform
