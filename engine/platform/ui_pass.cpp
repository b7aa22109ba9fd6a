// SPDX-License-Identifier: MIT
// The UI pass of the renderer: every root canvas in drawing order, each widget of its
// tree in hierarchy order (parents under children, earlier siblings under later
// ones). Colours come from Graphic::drawColor(), which already carries a Button's
// tint and the alpha of every Group above.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <SDL.h>

#include "engine/engine.h"
#include "engine/platform/draw_util.h"
#include "engine/platform/renderer.h"
#include "engine/ui.h"

namespace engine::platform {

namespace {

// The rect a Graphic on `o` draws in: its own RectTransform's, or the nearest one
// above (an object without one passes its parent's rect through), else the screen.
Rect rectOf(const Object& o, const Canvas& canvas) {
    if (auto* rt = o.getInParent<RectTransform>()) return rt->screenRect();
    return canvas.screenRect();
}

// The widget's scale, screen pixels per canvas unit.
Vec2 unitOf(const Object& o) {
    // Falls back to one pixel per unit when neither the object nor anything above it has a
    // RectTransform, so sizes multiplied by the result stay usable.
    if (auto* rt = o.getInParent<RectTransform>()) return rt->pixelsPerUnit();
    return {1, 1};
}

// A sprite's picture fitted inside the rect with its proportions kept, centred.
Rect fitted(const Rect& r, const Image& img) {
    // Leaves the rect alone when the picture or the rect has no size, since both divisions below
    // would otherwise be by zero.
    if (img.width <= 0 || img.height <= 0 || r.empty()) return r;
    float aspect = static_cast<float>(img.width) / static_cast<float>(img.height);
    Rect out = r;
    // A rect wider than the picture keeps its height and loses width. A square picture in a 200 x
    // 100 rect has aspect 1 against 2, so it becomes 100 wide and moves right by 50.
    if (r.w / r.h > aspect) {
        out.w = r.h * aspect;
        out.x = r.x + (r.w - out.w) * 0.5f;
    } else {
        out.h = r.w / aspect;
        out.y = r.y + (r.h - out.h) * 0.5f;
    }
    return out;
}

float snap(float v) { return static_cast<float>(toPixel(v)); }

constexpr float kTwoPi = 6.2831853f;

// The rect's outline from its top centre clockwise through `amount` of a full turn,
// as a fan around the centre; texture coordinates 0..1 over the rect.
std::vector<SDL_Vertex> radialFan(const Rect& r, float amount, SDL_Color c) {
    float hx = r.w * 0.5f, hy = r.h * 0.5f;
    Vec2 centre = r.centre();
    // Walks from the centre in the direction of the angle until the nearer of the vertical and
    // horizontal sides is hit. The huge value stands for a side the ray runs parallel to: at angle
    // 0 in a 100 x 60 rect, sx is 1e30 and sy is 30, which gives the top centre.
    auto onOutline = [&](float angle) {
        float dx = std::sin(angle), dy = -std::cos(angle);
        float sx = std::fabs(dx) > 1e-6f ? hx / std::fabs(dx) : 1e30f;
        float sy = std::fabs(dy) > 1e-6f ? hy / std::fabs(dy) : 1e30f;
        float s = std::min(sx, sy);
        return Vec2{centre.x + dx * s, centre.y + dy * s};
    };
    float end = amount * kTwoPi;
    // The other three corners follow by symmetry and the list stays in ascending order; for a
    // square they lie at 45, 135, 225 and 315 degrees.
    float corner = std::atan2(hx, hy);  // top-right, clockwise from the top
    const float corners[4] = {corner, kTwoPi * 0.5f - corner, kTwoPi * 0.5f + corner, kTwoPi - corner};

    std::vector<Vec2> outline{onOutline(0.0f)};
    // Corners passed before the end angle must be outline points of their own, or a triangle would
    // cut straight across them. Half a turn on a square gives top centre, two right corners and
    // bottom centre: five vertices with the centre, three triangles.
    for (float a : corners)
        if (a < end) outline.push_back(onOutline(a));
    outline.push_back(onOutline(end));

    auto vertex = [&](Vec2 p) {
        SDL_Vertex v;
        v.position = {p.x, p.y};
        v.color = c;
        v.tex_coord = {(p.x - r.x) / r.w, (p.y - r.y) / r.h};
        return v;
    };
    // The centre has to come first, because recordFan uses vertex 0 in each triangle it builds.
    std::vector<SDL_Vertex> verts{vertex(centre)};
    for (Vec2 p : outline) verts.push_back(vertex(p));
    return verts;
}

}  // namespace

Renderer::CachedTexture* Renderer::white() {
    // Made once and kept, so later calls hand cachedFor the same image. All bytes are 255, so a
    // quad drawn with it shows exactly its vertex colour. The result can be null, and callers
    // check for that.
    if (!whiteImage_) {
        auto img = std::make_shared<Image>();
        img->width = img->height = 4;
        img->rgba.assign(4u * 4u * 4u, 255);
        whiteImage_ = std::move(img);
    }
    return cachedFor(whiteImage_);
}

void Renderer::recordQuad(const CachedTexture& entry, bool blend, const SDL_FPoint quad[4], const SDL_FPoint uv[4],
                          SDL_Color c) {
    // An op only stores ranges into the shared vertex and index arrays, so vertices and indices
    // must be appended in the same order as the ops; playOps depends on that when it joins
    // neighbours. The entry's serial is kept for signatureOf, where a changed serial marks the
    // part as changed.
    UiOp op;
    op.texture = entry.texture;
    op.content = entry.serial;
    op.blend = blend;
    op.firstVertex = static_cast<int>(uiVertices_.size());
    op.vertexCount = 4;
    op.firstIndex = static_cast<int>(uiIndices_.size());
    op.indexCount = 6;
    SDL_FPoint tex[4];
    for (int i = 0; i < 4; ++i) tex[i] = texPoint(entry, uv[i].x, uv[i].y);
    for (int i = 0; i < 4; ++i) uiVertices_.push_back({quad[i], c, tex[i]});
    // Two triangles sharing the diagonal from corner 0 to corner 2. Indices are stored relative to
    // the whole vertex array, and playOps and signatureOf subtract the base again.
    for (int i : {0, 1, 2, 0, 2, 3}) uiIndices_.push_back(op.firstVertex + i);
    uiOps_.push_back(op);
}

void Renderer::recordFan(const CachedTexture& entry, const std::vector<SDL_Vertex>& vertices) {
    if (vertices.size() < 3) return;
    UiOp op;
    op.texture = entry.texture;
    op.content = entry.serial;
    op.blend = true;
    op.firstVertex = static_cast<int>(uiVertices_.size());
    op.vertexCount = static_cast<int>(vertices.size());
    op.firstIndex = static_cast<int>(uiIndices_.size());
    for (SDL_Vertex v : vertices) {
        v.tex_coord = texPoint(entry, v.tex_coord.x, v.tex_coord.y);
        uiVertices_.push_back(v);
    }
    // Each triangle joins vertex 0 to two neighbouring outline points, so n vertices give n - 2
    // triangles: five give (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < op.vertexCount; ++i)
        for (int k : {0, i, i + 1}) uiIndices_.push_back(op.firstVertex + k);
    op.indexCount = static_cast<int>(uiIndices_.size()) - op.firstIndex;
    uiOps_.push_back(op);
}

void Renderer::recordCopy(SDL_Texture* texture, std::uint64_t content, const SDL_Rect& src, const SDL_Rect& dst,
                          SDL_Color c) {
    // A copy carries its own rectangles and colour and adds no vertices or indices, so readers of
    // ops must test the copy flag before using the ranges.
    UiOp op;
    op.texture = texture;
    op.content = content;
    op.copy = true;
    op.src = src;
    op.dst = dst;
    op.color = c;
    uiOps_.push_back(op);
}

void Renderer::playOps(std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end;) {
        UiOp& op = uiOps_[i];
        if (op.copy) {
            // Colour and alpha modulation are state of the texture, not of the call, so they are
            // set before each copy: a text and its shadow use the same texture with different
            // colours.
            SDL_SetTextureColorMod(op.texture, op.color.r, op.color.g, op.color.b);
            SDL_SetTextureAlphaMod(op.texture, op.color.a);
            SDL_RenderCopy(sdl_, op.texture, &op.src, &op.dst);
            ++i;
            continue;
        }
        // Triangles one after another from the same texture in the same blend mode go
        // as one submission.
        std::size_t j = i + 1;
        while (j < end && !uiOps_[j].copy && uiOps_[j].texture == op.texture && uiOps_[j].blend == op.blend) ++j;
        // Ops i to j - 1 were appended back to back, so their vertices and indices form one
        // unbroken range from the first op's start to the last op's end.
        const UiOp& last = uiOps_[j - 1];
        int base = op.firstVertex;
        int vertices = last.firstVertex + last.vertexCount - base;
        // The vertex pointer passed to SDL starts at base, so the indices must count from there
        // too: with base 8, a stored index 10 becomes 2. They are rebased in a separate buffer
        // because the recorded ones are still needed unchanged.
        runIndices_.assign(uiIndices_.begin() + op.firstIndex, uiIndices_.begin() + last.firstIndex + last.indexCount);
        for (int& k : runIndices_) k -= base;
        // The vertex colour carries the tint here; a leftover texture tint would apply twice.
        SDL_SetTextureColorMod(op.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(op.texture, 255);
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        // The texture keeps its blend mode between draws, so it is compared first and set only
        // when it differs.
        SDL_GetTextureBlendMode(op.texture, &mode);
        SDL_BlendMode wanted = op.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        if (mode != wanted) SDL_SetTextureBlendMode(op.texture, wanted);
        SDL_RenderGeometry(sdl_, op.texture, uiVertices_.data() + base, vertices, runIndices_.data(),
                           static_cast<int>(runIndices_.size()));
        i = j;
    }
}

namespace {

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        // Xor, then multiply, in the manner of FNV-1a: the order of the bytes matters, and
        // unsigned overflow simply wraps.
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void add(const T& v) {
        // Hashes the raw bytes, so T must have no padding, whose contents would be arbitrary.
        // Equal values with different bits, such as 0 and -0, hash apart, which merely makes a
        // part count as changed.
        bytes(&v, sizeof v);
    }
};

// Tiles a layer is copied in: small enough that a bar's rounded corners cost few
// blended pixels, large enough that a bar goes in a handful of copies.
constexpr int kLayerTile = 32;

}  // namespace

std::uint64_t Renderer::signatureOf(const UiPart& part) const {
    // Covers what playOps reads for the part, with positions in target pixels, so a part that
    // moves gets a new signature just like one that changes colour.
    Hash h;
    for (int i = part.firstOp; i < part.endOp; ++i) {
        const UiOp& op = uiOps_[static_cast<std::size_t>(i)];
        h.add(op.texture);
        h.add(op.content);
        h.add(op.blend);
        h.add(op.copy);
        if (op.copy) {
            h.add(op.src);
            h.add(op.dst);
            h.add(op.color);
            continue;
        }
        for (int v = op.firstVertex; v < op.firstVertex + op.vertexCount; ++v) {
            const SDL_Vertex& vx = uiVertices_[static_cast<std::size_t>(v)];
            h.add(vx.position);
            h.add(vx.color);
            h.add(vx.tex_coord);
        }
        // Indices are hashed relative to their op's first vertex; otherwise a part would seem
        // changed whenever an earlier part recorded more or fewer vertices.
        for (int k = op.firstIndex; k < op.firstIndex + op.indexCount; ++k)
            h.add(uiIndices_[static_cast<std::size_t>(k)] - op.firstVertex);
    }
    // The target size counts because boundsOf clips to it: after a resize the same ops may need a
    // larger or smaller layer.
    h.add(targetWidth_);
    h.add(targetHeight_);
    return h.h;
}

SDL_Rect Renderer::boundsOf(const UiPart& part) const {
    // The box starts inside out, so the first point taken sets all four sides, and a part without
    // ops fails the size test below and yields an empty rect.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto take = [&](float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    };
    for (int i = part.firstOp; i < part.endOp; ++i) {
        const UiOp& op = uiOps_[static_cast<std::size_t>(i)];
        if (op.copy) {
            take(static_cast<float>(op.dst.x), static_cast<float>(op.dst.y));
            take(static_cast<float>(op.dst.x + op.dst.w), static_cast<float>(op.dst.y + op.dst.h));
            continue;
        }
        for (int v = op.firstVertex; v < op.firstVertex + op.vertexCount; ++v) {
            const SDL_FPoint& p = uiVertices_[static_cast<std::size_t>(v)].position;
            take(p.x, p.y);
        }
    }
    if (!(x1 > x0) || !(y1 > y0)) return {0, 0, 0, 0};
    // Whole pixels, a pixel wider on each side for edges a rasterizer rounds outwards.
    int l = std::max(0, toPixel(std::floor(x0)) - 1), t = std::max(0, toPixel(std::floor(y0)) - 1);
    // Points from 10.3 to 20.5 across give left 9 and right 22, a box 13 wide. A part wholly
    // outside the target ends with its right side at or before its left, and comes out empty.
    int r = std::min(targetWidth_, toPixel(std::ceil(x1)) + 1), b = std::min(targetHeight_, toPixel(std::ceil(y1)) + 1);
    if (r <= l || b <= t) return {0, 0, 0, 0};
    return {l, t, r - l, b - t};
}

bool Renderer::drawLayer(UiLayer& layer, const UiPart& part) {
    // Turns a part into a texture plus a list of runs to copy. On false nothing has been put on
    // the screen, and playUi plays the ops directly instead.
    const SDL_Rect bounds = boundsOf(part);
    layer.runs.clear();
    layer.bounds = bounds;
    // An empty or off-target part counts as drawn with no runs, so copyLayer does nothing for it
    // until its signature changes.
    if (bounds.w <= 0 || bounds.h <= 0) {
        layer.drawn = true;
        layer.drawnSignature = layer.signature;
        return true;
    }
    // One scratch texture serves all layers in turn. It has the size of the target, so the ops
    // play at their recorded positions without any shift.
    if (!uiScratch_ || scratchWidth_ != targetWidth_ || scratchHeight_ != targetHeight_) {
        if (uiScratch_) SDL_DestroyTexture(uiScratch_);
        uiScratch_ = SDL_RenderTargetSupported(sdl_) ? SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888,
                                                                         SDL_TEXTUREACCESS_TARGET, targetWidth_, targetHeight_)
                                                     : nullptr;
        if (!uiScratch_) {
            cacheUi_ = false;  // this renderer cannot: every part is drawn directly from now on
            return false;
        }
        scratchWidth_ = targetWidth_;
        scratchHeight_ = targetHeight_;
    }
    // Kept so that the target can be put back right after the read, before the result is tested; a
    // failed read must not leave later drawing in the scratch texture.
    SDL_Texture* screen = SDL_GetRenderTarget(sdl_);
    if (SDL_SetRenderTarget(sdl_, uiScratch_) != 0) return false;
    // Nothing under the part: blending onto clear pixels leaves the part's colour
    // multiplied by its cover in the colour and the cover itself in the alpha.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    // With blending off the fill really writes zeros; blended, a clear colour would change nothing
    // and leave the previous part's pixels. Clearing the bounds is enough, as they enclose each op
    // of the part.
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 0);
    SDL_RenderFillRect(sdl_, &bounds);
    playOps(static_cast<std::size_t>(part.firstOp), static_cast<std::size_t>(part.endOp));
    layerPixels_.resize(static_cast<std::size_t>(bounds.w) * static_cast<std::size_t>(bounds.h));
    // Reads from the current render target, so it must come before the switch back. Rows are
    // packed without gaps, four bytes a pixel, as the loops below assume.
    const bool read = SDL_RenderReadPixels(sdl_, &bounds, SDL_PIXELFORMAT_ARGB8888, layerPixels_.data(), bounds.w * 4) == 0;
    SDL_SetRenderTarget(sdl_, screen);
    if (!read) return false;

    // Back to straight alpha, which a plain blended copy puts over the frame as the
    // widgets themselves would have been; and which tiles need blending at all.
    const int tilesX = (bounds.w + kLayerTile - 1) / kLayerTile, tilesY = (bounds.h + kLayerTile - 1) / kLayerTile;
    // One set of flags per tile, with the tile count rounded up: a part 70 pixels wide has (70 +
    // 31) / 32 = 3 columns, the last 6 pixels wide.
    std::vector<std::uint8_t> tileKind(static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY), 0);
    enum : std::uint8_t { kSeenClear = 1, kSeenOpaque = 2, kSeenPart = 4 };
    for (int y = 0; y < bounds.h; ++y) {
        std::uint32_t* row = layerPixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(bounds.w);
        std::uint8_t* kinds = tileKind.data() + static_cast<std::size_t>(y / kLayerTile) * static_cast<std::size_t>(tilesX);
        for (int x = 0; x < bounds.w; ++x) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24;
            std::uint8_t& kind = kinds[x / kLayerTile];
            if (a == 0) {
                row[x] = 0;
                kind |= kSeenClear;
                continue;
            }
            // At full cover the multiplied colour is already the straight one, so the pixel stays
            // as it is.
            if (a == 255) {
                kind |= kSeenOpaque;
                continue;
            }
            kind |= kSeenPart;
            // Divides the cover back out, rounding to nearest: a colour of 64 at alpha 128 gives
            // (16320 + 64) / 128 = 128. The limit catches colours that rounding left slightly
            // above their alpha, which would spill into the next channel. Alpha 0 was handled
            // above, so the division is defined.
            auto straight = [a](std::uint32_t c) { return std::min<std::uint32_t>(255u, (c * 255u + a / 2u) / a); };
            row[x] = (a << 24) | (straight((p >> 16) & 255u) << 16) | (straight((p >> 8) & 255u) << 8) | straight(p & 255u);
        }
    }
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX;) {
            std::uint8_t kind = tileKind[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX) + static_cast<std::size_t>(tx)];
            // Fully clear tiles get no run and so cost nothing when the layer is copied.
            if (kind == kSeenClear || kind == 0) {
                ++tx;
                continue;
            }
            // Only a tile whose pixels are all opaque may skip blending; one clear or partly
            // covered pixel would otherwise overwrite the frame beneath.
            const bool blend = kind != kSeenOpaque;
            int end = tx + 1;
            // Joins neighbours in the same row that need the same treatment. In a bar 100 wide
            // with rounded ends, the tiles part, opaque, opaque, part become three runs: 0 to 32
            // blended, 32 to 96 plain, 96 to 100 blended.
            while (end < tilesX) {
                std::uint8_t k = tileKind[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX) + static_cast<std::size_t>(end)];
                if (k == kSeenClear || k == 0 || (k != kSeenOpaque) != blend) break;
                ++end;
            }
            SDL_Rect r{tx * kLayerTile, ty * kLayerTile, 0, 0};
            r.w = std::min(end * kLayerTile, bounds.w) - r.x;
            r.h = std::min((ty + 1) * kLayerTile, bounds.h) - r.y;
            layer.runs.push_back({r, blend});
            tx = end;
        }
    }
    // A texture that is large enough is kept even when the part has shrunk. Runs address it in
    // pixels within the bounds, so stale pixels beyond them are not copied.
    if (!layer.texture || layer.textureWidth < bounds.w || layer.textureHeight < bounds.h) {
        if (layer.texture) SDL_DestroyTexture(layer.texture);
        layer.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, bounds.w, bounds.h);
        if (!layer.texture) {
            layer.textureWidth = layer.textureHeight = 0;
            return false;
        }
        SDL_SetTextureScaleMode(layer.texture, SDL_ScaleModeNearest);
        layer.textureWidth = bounds.w;
        layer.textureHeight = bounds.h;
    }
    SDL_Rect area{0, 0, bounds.w, bounds.h};
    SDL_UpdateTexture(layer.texture, &area, layerPixels_.data(), bounds.w * 4);
    // Tying the pixels to the signature they were drawn for is what lets playUi reuse them in
    // later frames.
    layer.drawn = true;
    layer.drawnSignature = layer.signature;
    ++layersDrawn_;
    return true;
}

void Renderer::copyLayer(const UiLayer& layer) {
    // An empty part may never have been given a texture.
    if (!layer.texture) return;
    SDL_SetTextureColorMod(layer.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(layer.texture, 255);
    for (const UiLayer::Run& run : layer.runs) {
        SDL_SetTextureBlendMode(layer.texture, run.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        // Runs are relative to the layer's corner, so the source rect is used as it is and the
        // destination is shifted by the bounds. Both have the same size, so nothing is scaled.
        SDL_Rect dst{layer.bounds.x + run.rect.x, layer.bounds.y + run.rect.y, run.rect.w, run.rect.h};
        SDL_RenderCopy(sdl_, layer.texture, &run.rect, &dst);
    }
}

void Renderer::playUi() {
    // Parts go out in recorded order whether played or copied, so later ones still cover earlier
    // ones.
    for (const UiPart& part : uiParts_) {
        if (!part.cacheable || !cacheUi_) {
            playOps(static_cast<std::size_t>(part.firstOp), static_cast<std::size_t>(part.endOp));
            continue;
        }
        UiLayer& layer = uiLayers_[part.key];
        // Marks the layer as in use, which dropUnseenLayers checks against the same frame number.
        layer.seenFrame = frame_;
        const std::uint64_t signature = signatureOf(part);
        // For a part that stops changing, the first frame with a new signature sets the count to 0
        // and plays directly, the second raises it to 1 and draws the layer, and from the third on
        // the layer is just copied.
        if (signature == layer.signature) {
            ++layer.sameFrames;
        } else {
            layer.signature = signature;
            layer.sameFrames = 0;
        }
        if (layer.drawn && layer.drawnSignature == signature) {
            copyLayer(layer);
            continue;
        }
        // Drawn directly while it changes from frame to frame (a fade, a count going
        // up): a layer made for one frame only would cost more than it saves.
        if (layer.sameFrames >= 1 && cacheUi_ && drawLayer(layer, part)) {
            copyLayer(layer);
            continue;
        }
        // Reached when the part has changed or drawLayer failed. A failed attempt may already have
        // replaced the bounds and runs, so the layer must not pass as drawn; its texture stays for
        // the next attempt.
        layer.drawn = false;
        playOps(static_cast<std::size_t>(part.firstOp), static_cast<std::size_t>(part.endOp));
    }
    uiOps_.clear();
    uiParts_.clear();
    uiVertices_.clear();
    uiIndices_.clear();
}

void Renderer::dropUnseenLayers() {
    for (auto it = uiLayers_.begin(); it != uiLayers_.end();) {
        // Must run after playUi within the same frame, since that is what stamps the layers; run
        // earlier it would destroy all of them. The map holds plain pointers, so each texture is
        // destroyed before its entry is erased.
        if (it->second.seenFrame != frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = uiLayers_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::recordUi(Engine& engine) {
    // Cleared here as well as in playUi, so a recording that was never played does not pile up
    // under the next. Parts hold positions in these arrays, so all four are emptied together.
    uiOps_.clear();
    uiParts_.clear();
    uiVertices_.clear();
    uiIndices_.clear();
    std::uint64_t frame = engine.time().frameCount;
    std::vector<Object*> objects;
    for (Canvas* canvas : engine.ui().canvases()) {
        if (!canvas->enabled()) continue;
        objects.clear();
        canvas->object().collectHierarchy(objects, false);

        // Focused fields first, so their labels know to show a caret wherever they sit.
        std::map<const Text*, const InputField*> carets;
        for (Object* o : objects)
            for (auto& c : o->components())
                if (auto* f = dynamic_cast<const InputField*>(c.get()); f && f->enabled() && f->focused && f->textComponent)
                    carets[f->textComponent.get()] = f;

        // The root's own graphics form one part and each direct child with its whole subtree
        // another, so a change in one panel leaves the layers of its siblings valid.
        const Object* root = &canvas->object();
        for (Object* o : objects) {
            // collectHierarchy lists each child's tree whole before the next child.
            if (o == root || o->parent() == root) {
                // A part's end is known only once the next one starts. For a later canvas this
                // repeats the value already written after the object loop, as nothing was recorded
                // in between.
                if (!uiParts_.empty()) uiParts_.back().endOp = static_cast<int>(uiOps_.size());
                UiPart part;
                part.key = o->serial();
                part.firstOp = part.endOp = static_cast<int>(uiOps_.size());
                // Parts of world-space canvases are played directly every frame and never get a
                // layer.
                part.cacheable = !canvas->worldSpace;
                uiParts_.push_back(part);
            }
            // The size test comes after the part is opened: a child without size still needs its
            // own part, or its descendants would be added to the one before.
            Rect rect = rectOf(*o, *canvas);
            if (rect.empty()) continue;  // a panel at scale 0, or a widget with no size
            for (auto& c : o->components()) {
                if (!c->enabled()) continue;
                if (auto* image = dynamic_cast<const UiImage*>(c.get())) {
                    recordImage(*image, rect);
                } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
                    auto it = carets.find(text);
                    recordText(*text, rect, it == carets.end() ? nullptr : it->second, frame);
                }
            }
        }
        if (!uiParts_.empty()) uiParts_.back().endOp = static_cast<int>(uiOps_.size());
    }
}

void Renderer::recordImage(const UiImage& image, const Rect& rect) {
    Color color = image.drawColor();
    // Written as a negated comparison so that a NaN alpha is refused too.
    if (!(color.a > 0.0f)) return;
    SDL_Color c = toColor(color, 1.0f);

    CachedTexture* tex = nullptr;
    const Sprite* sprite = image.sprite.get();
    if (sprite && sprite->image) tex = cachedFor(sprite->image);
    if (sprite && !tex) warnOnce("UI sprite '" + sprite->name + "' has no usable picture; drawn as a plain rect");
    // Without a usable picture the white one takes its place, and clearing the sprite also turns
    // off slicing and aspect fitting, which need the picture's size.
    if (!tex) {
        sprite = nullptr;
        tex = white();
        if (!tex) return;
    }
    // An axis-aligned part of the rect with the matching part of the picture.
    auto part = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        // Edges are rounded before drawing, so pieces that share a coordinate meet without a gap
        // or a blended overlap; pieces that round to nothing are dropped.
        x0 = snap(x0), x1 = snap(x1), y0 = snap(y0), y1 = snap(y1);
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FPoint quad[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        recordQuad(*tex, true, quad, uv, c);
    };

    Rect r = rect;
    if (sprite && image.preserveAspect && image.imageType != ImageType::Sliced) r = fitted(rect, *sprite->image);
    float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;

    switch (image.imageType) {
    case ImageType::Sliced:
        if (sprite && sprite->sliced()) {
            int tw = sprite->image->width, th = sprite->image->height;
            // The right border gets only what the left one leaves, so the two never cross: 10 and
            // 10 on a picture 16 wide become 10 and 6, with an empty middle column.
            int l = std::clamp(sprite->sliceLeft, 0, tw), rt = std::clamp(sprite->sliceRight, 0, tw - l);
            int t = std::clamp(sprite->sliceTop, 0, th), b = std::clamp(sprite->sliceBottom, 0, th - t);
            // One texel is one canvas unit at 100 texels per unit, as UI art is made.
            Vec2 unit = unitOf(image.object());
            // At 200 texels per unit a texel is 0.5 canvas units, and a multiplier of 2 makes it
            // 0.25; a 20 texel border at 2 pixels per unit is then 10 pixels wide.
            float perTexel = sprite->pixelsPerUnit > 0.0f ? 100.0f / sprite->pixelsPerUnit : 1.0f;
            if (image.pixelsPerUnitMultiplier > 0.0f && std::isfinite(image.pixelsPerUnitMultiplier))
                perTexel /= image.pixelsPerUnitMultiplier;
            float L = static_cast<float>(l) * perTexel * unit.x, R = static_cast<float>(rt) * perTexel * unit.x;
            float T = static_cast<float>(t) * perTexel * unit.y, B = static_cast<float>(b) * perTexel * unit.y;
            // Borders wider than the rect shrink together rather than overlap.
            if (L + R > r.w && L + R > 0.0f) {
                // Borders of 20 and 40 in a rect 30 wide are scaled by 0.5 to 10 and 20; the
                // middle column is then empty and the part lambda drops it.
                float k = r.w / (L + R);
                L *= k;
                R *= k;
            }
            if (T + B > r.h && T + B > 0.0f) {
                float k = r.h / (T + B);
                T *= k;
                B *= k;
            }
            const float dx[4] = {x0, x0 + L, x1 - R, x1}, dy[4] = {y0, y0 + T, y1 - B, y1};
            auto fw = static_cast<float>(tw), fh = static_cast<float>(th);
            // Texture cuts follow the unscaled borders in texels while dx and dy follow the scaled
            // ones, so corners keep their shape and only the edges and the middle stretch.
            const float u[4] = {0.0f, static_cast<float>(l) / fw, static_cast<float>(tw - rt) / fw, 1.0f};
            const float v[4] = {0.0f, static_cast<float>(t) / fh, static_cast<float>(th - b) / fh, 1.0f};
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) part(dx[i], dy[j], dx[i + 1], dy[j + 1], u[i], v[j], u[i + 1], v[j + 1]);
            return;
        }
        break;  // no borders: drawn whole, like a simple image
    case ImageType::Filled: {
        float f = image.fill();
        if (f <= 0.0f) return;
        switch (image.fillMethod) {
        // The rect and the picture are cut at the same fraction, so filling uncovers the picture
        // instead of squeezing it: 0.25 of a rect 200 wide shows the left 50 pixels with u from 0
        // to 0.25. The vertical fill grows from the bottom, hence 1 - f.
        case FillMethod::Horizontal: part(x0, y0, x0 + r.w * f, y1, 0, 0, f, 1); return;
        case FillMethod::Vertical: part(x0, y1 - r.h * f, x1, y1, 0, 1 - f, 1, 1); return;
        case FillMethod::Radial360:
            // A full circle leaves both switches and is drawn as one whole quad below, with
            // snapped edges that the fan does not have.
            if (f >= 1.0f) break;
            recordFan(*tex, radialFan(r, f, c));
            return;
        }
        break;
    }
    case ImageType::Simple: break;
    }
    part(x0, y0, x1, y1, 0, 0, 1, 1);
}

void Renderer::recordText(const Text& text, const Rect& rect, const InputField* focusedField, std::uint64_t frame) {
    // A field's placeholder reads as a hint, not as typed text.
    const InputField* field = focusedField;
    if (!field)
        if (auto* f = text.object().getInParent<InputField>(); f && f->textComponent.get() == &text) field = f;
    float dim = field && field->text.empty() ? 0.5f : 1.0f;
    Color color = text.drawColor();
    color.a *= dim;
    // The text colour already includes the alpha of the groups above; the outline colour does not,
    // so it needs that alpha here.
    float fade = effectiveAlpha(text.object()) * dim;  // for the outline, which has its own colour
    if (!(color.a > 0.0f)) return;

    Vec2 unit = unitOf(text.object());
    if (toPixel(static_cast<float>(text.fontSize) * unit.y) < 1) return;
    int size = text.drawnPixelSize(rect, unit.y);
    int column = alignColumn(text.align), row = alignRow(text.align);
    TextRequest request;
    request.pixelSize = size;
    request.bold = text.bold;
    // Zero is the value passed for no wrapping, so a very narrow wrapped rect is held at 1 or
    // more.
    request.wrapWidth = text.wrap ? std::max(1, toPixel(rect.w)) : 0;
    request.align = column == 0 ? LineAlign::Left : column == 1 ? LineAlign::Center : LineAlign::Right;

    const std::string& s = text.text;
    TextPainter::Rendered main = text_.render(s, request);
    int lineH = text_.lineHeight(size, text.bold);
    // An empty focused field has no text texture but still goes on, because its caret must be
    // drawn.
    if (!main.texture && !(focusedField && lineH > 0)) return;  // nothing to show, or no font

    float w = static_cast<float>(main.width), h = static_cast<float>(main.texture ? main.height : lineH);
    // In a rect starting at 100 and 200 wide, text 50 wide starts at 100, 175 or 250 for left,
    // centre or right.
    float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.w - w) * 0.5f : rect.x + rect.w - w;
    float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.h - h) * 0.5f : rect.y + rect.h - h;
    // Rounded once here; the shadow, the outline and a caret after typed text are all placed from
    // these two values, so they cannot drift apart by a pixel.
    int ix = toPixel(x), iy = toPixel(y);

    if (main.texture) {
        // The order of recording is the order of drawing: shadow, then outline, then the text on
        // top.
        if (text.shadow) {
            int off = std::clamp(toPixel(2.0f * unit.y), 1, 6);
            SDL_Color sc = toColor({0, 0, 0, 0.6f}, color.a);  // fades with the text
            recordCopy(main.texture, main.serial, main.src, {ix + off, iy + off, main.width, main.height}, sc);
        }
        int outline = text.outlineWidth > 0.0f ? toPixel(text.outlineWidth * unit.y) : 0;
        if (outline > 0 && text.outlineColor.a > 0.0f) {
            TextRequest around = request;
            around.outline = outline;
            TextPainter::Rendered ring = text_.render(s, around);
            if (ring.texture) {
                SDL_Color oc = toColor(text.outlineColor, fade);
                // The outlined glyphs are wider by the outline on every side.
                SDL_Rect dst{ix - outline + (main.width + 2 * outline - ring.width) / 2,
                             iy - outline + (main.height + 2 * outline - ring.height) / 2, ring.width, ring.height};
                // With an outline of 2 and text 100 wide, a ring 104 wide starts at ix - 2, and
                // one only 102 wide at ix - 1, so it stays centred on the text.
                recordCopy(ring.texture, ring.serial, ring.src, dst, oc);
            }
        }
        SDL_Color c = toColor(color, 1.0f);
        recordCopy(main.texture, main.serial, main.src, {ix, iy, main.width, main.height}, c);
    }

    // The caret after the typed text (before the placeholder), blinking twice a second.
    if (focusedField && lineH > 0 && (frame / 30) % 2 == 0) {
        // With an empty field the rendered text can be the placeholder, whose width says nothing
        // about the caret, so the caret then takes its place from the rect's alignment.
        bool typed = !focusedField->text.empty() && main.texture;
        int cx = typed ? ix + main.width : toPixel(column == 0 ? rect.x : column == 1 ? rect.centre().x : rect.x + rect.w);
        int cy = typed ? iy + main.height - lineH : toPixel(row == 0 ? rect.y : row == 1 ? rect.centre().y - static_cast<float>(lineH) * 0.5f : rect.y + rect.h - static_cast<float>(lineH));
        int cw = std::max(1, toPixel(2.0f * unit.y));
        // Takes the colour afresh, without the dimming, so the caret keeps full strength beside a
        // placeholder at half alpha.
        SDL_Color cc = toColor(text.drawColor(), 1.0f);
        if (CachedTexture* blank = white()) {
            auto x0 = static_cast<float>(cx), y0 = static_cast<float>(cy);
            auto x1 = static_cast<float>(cx + cw), y1 = static_cast<float>(cy + lineH);
            SDL_FPoint quad[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            // All four corners sample the middle of the white picture, so its borders play no part
            // in the caret's colour.
            SDL_FPoint uv[4] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
            recordQuad(*blank, true, quad, uv, cc);
        }
    }
}

}  // namespace engine::platform
