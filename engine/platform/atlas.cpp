// SPDX-License-Identifier: MIT
#include "engine/platform/atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/draw_util.h"

namespace engine::platform {

namespace {

// Packs small RGBA pictures into square pages cut into full-width shelves, each shelf keeping a
// list of its free spans. put() asks allocate() for a place page by page, opens another page while
// the limit allows, then uploads the bordered picture through a shared staging buffer. The slot it
// fills in carries the page and shelf indices by which release() finds the same space again. Pages
// live until the atlas is destroyed, so those page indices stay valid.
constexpr int kBorder = 1;

// Shelves are cut a little taller than asked, so labels of nearby sizes share them.
int shelfHeightFor(int h) { return (h + 7) / 8 * 8; }
// A 34-row request cuts a 40-row shelf and also takes an existing 48-row one (40 + 34 / 4), but
// not one of 56, which would waste too many rows.
bool shelfFits(int shelfH, int h) { return shelfH >= h && shelfH <= shelfHeightFor(h) + h / 4; }

}  // namespace

Atlas::Atlas(SDL_Renderer* renderer, int pageSize, int maxPages) : sdl_(renderer), maxPages_(std::max(0, maxPages)) {
    size_ = std::max(64, pageSize);
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) {
        // A limit of 0 means the renderer reports none, so the asked size stands.
        if (info.max_texture_width > 0) size_ = std::min(size_, info.max_texture_width);
        if (info.max_texture_height > 0) size_ = std::min(size_, info.max_texture_height);
    }
    // A page holds at least sixteen of its largest pictures; larger ones stay alone.
    largest_ = size_ / 4 - 2 * kBorder;
    format_ = pictureFormat(renderer);
    // With no page allowed, put() refuses every picture before it reaches SDL.
    if (!renderer) maxPages_ = 0;
}

Atlas::~Atlas() {
    for (auto& p : pages_)
        if (p->texture) SDL_DestroyTexture(p->texture);
}

// Counts whole shelf rows: a 22-row block in a 24-row shelf counts as 24 rows.
std::int64_t Atlas::usedArea() const {
    std::int64_t area = 0;
    for (auto& p : pages_)
        for (const Shelf& s : p->shelves) {
            int freeW = 0;
            for (const Span& f : s.free) freeW += f.w;
            area += static_cast<std::int64_t>(size_ - freeW) * s.h;
        }
    return area;
}

bool Atlas::allocate(Page& page, int w, int h, int& shelf, int& x) {
    for (std::size_t i = 0; i < page.shelves.size(); ++i) {
        Shelf& s = page.shelves[i];
        if (!shelfFits(s.h, h)) continue;
        for (auto it = s.free.begin(); it != s.free.end(); ++it) {
            if (it->w < w) continue;
            x = it->x;
            // Taken from the left end, so the spans stay sorted by x.
            it->x += w;
            it->w -= w;
            if (it->w == 0) s.free.erase(it);
            ++s.used;
            shelf = static_cast<int>(i);
            return true;
        }
    }
    int sh = shelfHeightFor(h);
    if (page.top + sh > size_) return false;
    Shelf s;
    s.y = page.top;
    s.h = sh;
    s.free.push_back({w, size_ - w});
    if (s.free.back().w == 0) s.free.clear();
    s.used = 1;
    page.top += sh;
    page.shelves.push_back(std::move(s));
    shelf = static_cast<int>(page.shelves.size()) - 1;
    x = 0;
    return true;
}

bool Atlas::put(const std::uint8_t* rgba, int w, int h, int pitch, Slot& out) {
    if (!rgba || w <= 0 || h <= 0 || w > largest_ || h > largest_ || pitch < w * 4) return false;
    const int bw = w + 2 * kBorder, bh = h + 2 * kBorder;
    int page = -1, shelf = -1, x = 0;
    for (std::size_t i = 0; i < pages_.size() && page < 0; ++i)
        if (allocate(*pages_[i], bw, bh, shelf, x)) page = static_cast<int>(i);
    if (page < 0) {
        if (static_cast<int>(pages_.size()) >= maxPages_) return false;
        SDL_Texture* tex = SDL_CreateTexture(sdl_, format_, SDL_TEXTUREACCESS_STATIC, size_, size_);
        if (!tex) {
            maxPages_ = static_cast<int>(pages_.size());  // the renderer will not take more
            return false;
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        auto p = std::make_unique<Page>();
        p->texture = tex;
        pages_.push_back(std::move(p));
        page = static_cast<int>(pages_.size()) - 1;
        if (!allocate(*pages_.back(), bw, bh, shelf, x)) return false;  // cannot happen: w, h <= largest_
    }
    Page& p = *pages_[static_cast<std::size_t>(page)];
    const int y = p.shelves[static_cast<std::size_t>(shelf)].y;

    // The picture with its edges repeated one texel outwards on every side.
    staging_.resize(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4u);
    for (int row = 0; row < bh; ++row) {
        // For h = 3 the five rows read source rows 0, 0, 1, 2, 2; the single texels copied at both
        // ends of a row fill the sides and corners.
        int sy = std::clamp(row - kBorder, 0, h - 1);
        const std::uint8_t* src = rgba + static_cast<std::size_t>(sy) * static_cast<std::size_t>(pitch);
        std::uint8_t* dst = staging_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(bw) * 4u;
        std::memcpy(dst, src, 4);
        std::memcpy(dst + 4 * kBorder, src, static_cast<std::size_t>(w) * 4u);
        std::memcpy(dst + 4 * (kBorder + w), src + static_cast<std::size_t>(w - 1) * 4u, 4);
    }
    // Converted in the staging copy, so the caller's pixels stay as they were.
    toPictureFormat(staging_.data(), staging_.size(), format_);
    SDL_Rect area{x, y, bw, bh};
    SDL_UpdateTexture(p.texture, &area, staging_.data(), bw * 4);

    out.texture = p.texture;
    out.rect = {x + kBorder, y + kBorder, w, h};
    out.pageWidth = size_;
    out.pageHeight = size_;
    out.page = page;
    out.shelf = shelf;
    return true;
}

// A slot is to be released once: a second call would list its span twice and lower the shelf's
// count again.
void Atlas::release(const Slot& slot) {
    if (slot.page < 0 || slot.page >= static_cast<int>(pages_.size())) return;
    Page& p = *pages_[static_cast<std::size_t>(slot.page)];
    if (slot.shelf < 0 || slot.shelf >= static_cast<int>(p.shelves.size())) return;
    Shelf& s = p.shelves[static_cast<std::size_t>(slot.shelf)];
    Span freed{slot.rect.x - kBorder, slot.rect.w + 2 * kBorder};
    auto it = std::lower_bound(s.free.begin(), s.free.end(), freed.x, [](const Span& a, int x) { return a.x < x; });
    // On a 100-texel row with {0, 10} and {30, 70} free, releasing x 10, width 20 joins right to
    // {10, 90}, then left to {0, 100}.
    it = s.free.insert(it, freed);
    // Joined with the free neighbours on either side.
    if (it + 1 != s.free.end() && it->x + it->w == (it + 1)->x) {
        it->w += (it + 1)->w;
        s.free.erase(it + 1);
    }
    if (it != s.free.begin() && (it - 1)->x + (it - 1)->w == it->x) {
        (it - 1)->w += it->w;
        s.free.erase(it);
    }
    --s.used;
    // Empty shelves at the top of the page give their rows back for any height.
    while (!p.shelves.empty() && p.shelves.back().used == 0) {
        // Slots hold their shelf by index, so removing one from the middle would renumber those
        // after it. An empty middle shelf therefore keeps its height until the shelves after it
        // are empty too.
        p.top = p.shelves.back().y;
        p.shelves.pop_back();
    }
}

}  // namespace engine::platform
