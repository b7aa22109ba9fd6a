// SPDX-License-Identifier: MIT
#pragma once
// Small pictures packed side by side into a few large textures ("pages"). A rasterizer
// pays dearly for every change of texture between two draws (a software one most of
// all: tens of microseconds each), and a frame of sprites, HUD pieces and labels
// changes texture at nearly every draw when each picture has its own. From one page
// they draw without a change at all.
//
// Each picture keeps a one-texel border repeating its edge texels, so filtering at
// its edges samples what clamping its own texture would, never a neighbour.
//
// Pages are made when first needed, at most maxPages of them; a picture that does not
// fit (too large, or every page full) is refused and the caller gives it a texture of
// its own. Space is packed in shelves of similar heights and given back on release,
// so labels that come and go (a score counting up) reuse it.

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL.h>

namespace engine::platform {

class Atlas {
public:
    struct Slot {
        SDL_Texture* texture = nullptr;  // the page; null for no slot
        SDL_Rect rect{0, 0, 0, 0};        // the picture's texels inside the page, border excluded
        int pageWidth = 0, pageHeight = 0;
        int page = -1, shelf = -1;
    };

    // pageSize is clamped to what the renderer can hold.
    Atlas(SDL_Renderer* renderer, int pageSize = 2048, int maxPages = 4);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Copies a w x h picture of RGBA bytes (`pitch` bytes a row) into a page. False,
    // with `out` untouched, when it does not fit or the texture cannot be made.
    bool put(const std::uint8_t* rgba, int w, int h, int pitch, Slot& out);
    // Gives the slot's space back (a slot of no page is ignored).
    void release(const Slot& slot);

    // The largest picture put() takes on either side.
    int largest() const { return largest_; }
    std::size_t pages() const { return pages_.size(); }
    // Texels in use, borders included (for tests and the log).
    std::int64_t usedArea() const;

private:
    struct Span {
        int x, w;
    };
    struct Shelf {
        int y = 0, h = 0;
        std::vector<Span> free;  // by x, never touching
        int used = 0;            // slots in it
    };
    struct Page {
        SDL_Texture* texture = nullptr;
        std::vector<Shelf> shelves;  // by y
        int top = 0;                 // first row no shelf holds
    };

    // A free place of w x h texels (border included) in the page, or false.
    bool allocate(Page& page, int w, int h, int& shelf, int& x);

    SDL_Renderer* sdl_;
    Uint32 format_ = SDL_PIXELFORMAT_RGBA32;
    int size_ = 0;
    int maxPages_ = 0;
    int largest_ = 0;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<std::uint8_t> staging_;
};

}  // namespace engine::platform
