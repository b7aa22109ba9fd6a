// SPDX-License-Identifier: MIT
#include "engine/platform/renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/platform/draw_util.h"
#include "engine/platform/turned_picture.h"
#include "engine/sprite_renderer.h"

namespace engine::platform {

namespace {
// Sprites larger than this on screen (the map, a full-screen panel) are drawn as they
// are: one copy of each costs as much as a frame of its draws saves.
constexpr float kLargestPrepared = 512.0f;
}  // namespace

// Both forms of the landing place are kept: quad holds the exact corners for a turned sprite, dst
// the whole-pixel box for an unturned one. flip matters only with dst, since a negative scale
// already swaps the corners of quad. The texture pointer stays good because std::map never moves
// its nodes.
struct Renderer::Draw {
    CachedTexture* texture;
    SDL_Color color;
    SDL_FPoint quad[4];
    bool unturned;
    SDL_Rect dst;
    int flip;
};

// World y points up and screen y down, hence the subtraction in toScreen. With a 1280x720 target
// and ppu 72, a point 1 unit right of the camera and 2 above it lands at (640 + 72, 360 - 144) =
// (712, 216).
struct Renderer::View {
    float ppu = 1.0f;
    float camX = 0.0f, camY = 0.0f;
    float halfW = 0.0f, halfH = 0.0f;
    int width = 0, height = 0;
    SDL_Color background{0, 0, 0, 255};
    SDL_FPoint toScreen(Vec2 w) const { return {(w.x - camX) * ppu + halfW, halfH - (w.y - camY) * ppu}; }
};

Renderer::Renderer(SDL_Renderer* renderer, Log& log, FontFiles fonts, RendererOptions options)
    : sdl_(renderer),
      log_(log),
      atlas_(options.atlas && renderer && (options.atlasInSoftware || !softwareRenderer(renderer))
                 ? std::make_unique<Atlas>(renderer, options.atlasPageSize)
                 : nullptr),
      text_(renderer, log, std::move(fonts), atlas_.get()) {
    const bool software = softwareRenderer(renderer);
    outlines_ = options.outlines == RendererOptions::Outlines::On ||
                (options.outlines == RendererOptions::Outlines::Auto && !software);
    cacheUi_ = options.cacheUi;
    turnFigures_ = options.turnFigures;
}

Renderer::~Renderer() {
    if (backdrop_.texture) SDL_DestroyTexture(backdrop_.texture);
    for (auto& [key, layer] : uiLayers_)
        if (layer.texture) SDL_DestroyTexture(layer.texture);
    if (uiScratch_) SDL_DestroyTexture(uiScratch_);
    for (auto& [key, entry] : textures_) release(entry);
}

// A picture in a slot only borrows its page: destroying that texture would take every other
// picture on the page with it. Both handles are cleared, so a second release does nothing.
void Renderer::release(CachedTexture& entry) {
    if (entry.slot.texture) {
        if (atlas_) atlas_->release(entry.slot);
    } else if (entry.texture) {
        SDL_DestroyTexture(entry.texture);
    }
    entry.slot = {};
    entry.texture = nullptr;
}

void Renderer::clear(const View& view) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, view.background.r, view.background.g, view.background.b, 255);
    SDL_RenderClear(sdl_);
}

// The text itself is the key: a problem met every frame logs one line, while the same problem on
// an object of another name gets a line of its own.
void Renderer::warnOnce(const std::string& what) {
    if (warned_.insert(what).second) log_.warning(what);
}

// A picture 50 texels wide at x = 100 of a 2048-texel page has its middle, u = 0.5, at (100 + 25)
// / 2048, about 0.061. The floor of 1 keeps an unset size from dividing by zero.
SDL_FPoint Renderer::texPoint(const CachedTexture& e, float u, float v) {
    float tw = static_cast<float>(std::max(e.textureWidth, 1)), th = static_cast<float>(std::max(e.textureHeight, 1));
    return {(static_cast<float>(e.src.x) + u * static_cast<float>(e.src.w)) / tw,
            (static_cast<float>(e.src.y) + v * static_cast<float>(e.src.h)) / th};
}

void Renderer::texCoords(const CachedTexture& e, float u0, float v0, float u1, float v1, SDL_FPoint out[4]) {
    out[0] = texPoint(e, u0, v0);
    out[1] = texPoint(e, u1, v0);
    out[2] = texPoint(e, u1, v1);
    out[3] = texPoint(e, u0, v1);
}

void Renderer::blendFor(CachedTexture& entry, Uint8 alpha) {
    // A page always blends: an opaque picture blended at full alpha gives the same
    // pixels, and a change of blend mode costs a rasterizer as much as a change of texture.
    if (entry.slot.texture) return;
    bool blend = !(entry.opaque && alpha == 255);
    // entry.blending mirrors the mode SDL holds for this texture, so the call is made only on a
    // change. Setting the mode elsewhere without updating it would leave the wrong mode in force.
    if (blend == entry.blending) return;
    SDL_SetTextureBlendMode(entry.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    entry.blending = blend;
}

Renderer::CachedTexture* Renderer::cachedFor(const std::shared_ptr<const Image>& image) {
    auto it = textures_.find(image.get());
    if (it != textures_.end()) {
        // Same address, different picture: the old Image died and a new one took its place.
        if (it->second.image.lock() == image) return &it->second;
        release(it->second);
        textures_.erase(it);
    }
    const Image& img = *image;
    auto need = static_cast<std::size_t>(std::max(img.width, 0)) * static_cast<std::size_t>(std::max(img.height, 0)) * 4u;
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < need) return nullptr;
    CachedTexture made;
    made.image = image;
    made.src = {0, 0, img.width, img.height};
    if (atlas_ && atlas_->put(img.rgba.data(), img.width, img.height, img.width * 4, made.slot)) {
        made.texture = made.slot.texture;
        made.src = made.slot.rect;
        made.textureWidth = made.slot.pageWidth;
        made.textureHeight = made.slot.pageHeight;
    } else {
        const Uint32 format = pictureFormat(sdl_);
        SDL_Texture* tex = SDL_CreateTexture(sdl_, format, SDL_TEXTUREACCESS_STATIC, img.width, img.height);
        if (!tex) {
            warnOnce(std::string("cannot make a texture of ") + std::to_string(img.width) + "x" +
                     std::to_string(img.height) + ": " + SDL_GetError());
            return nullptr;
        }
        if (format == SDL_PIXELFORMAT_RGBA32) {
            SDL_UpdateTexture(tex, nullptr, img.rgba.data(), img.width * 4);
        } else {
            std::vector<std::uint8_t> pixels(img.rgba.begin(), img.rgba.begin() + static_cast<std::ptrdiff_t>(need));
            toPictureFormat(pixels.data(), pixels.size(), format);
            SDL_UpdateTexture(tex, nullptr, pixels.data(), img.width * 4);
        }
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        made.texture = tex;
        made.textureWidth = img.width;
        made.textureHeight = img.height;
    }
    made.opaque = true;
    for (std::size_t i = 3; i < need && made.opaque; i += 4) made.opaque = img.rgba[i] == 255;
    if (outlines_) made.outline = visibleOutline(img);
    made.blending = true;
    made.serial = newContentSerial();
    CachedTexture& entry = textures_[image.get()];
    entry = made;
    return &entry;
}

// The rect of a picture outside which drawing it changes no pixel (see
// visibleTexels); a rect and not a tighter polygon: a rasterizer shades the blocks of
// pixels along a triangle's edges once for each triangle that meets them, so more
// triangles would cost more than the corners they cut.
std::vector<SDL_FPoint> Renderer::visibleOutline(const Image& img) {
    SDL_Rect r;
    if (!visibleTexels(img, r)) return {};
    // Texel edges, not centres: a rect at (4, 2) of 10x20 gives corners from (4, 2) to (14, 22).
    auto left = static_cast<float>(r.x), top = static_cast<float>(r.y);
    auto right = static_cast<float>(r.x + r.w), bottom = static_cast<float>(r.y + r.h);
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// Must stay after the painting, because Draw entries hold plain pointers to these cache entries.
void Renderer::dropStaleTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.image.expired()) {
            release(it->second);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw(Engine& engine, int width, int height) {
    ++frame_;
    targetWidth_ = width;
    targetHeight_ = height;
    View view;
    view.width = width;
    view.height = height;
    view.halfW = static_cast<float>(width) * 0.5f;
    view.halfH = static_cast<float>(height) * 0.5f;

    Camera* camera = mainCamera(engine);
    Color background = camera ? camera->background : Color{0, 0, 0, 1};
    view.background = {toByte(background.r), toByte(background.g), toByte(background.b), 255};

    if (camera) {
        view.ppu = camera->orthographicSize > 0.0f ? static_cast<float>(height) / (2.0f * camera->orthographicSize) : 1.0f;
        Vec3 c = camera->transform().position();
        view.camX = c.x;
        view.camY = c.y;
    }
    // Everything the frame draws is uploaded before the first draw.
    std::vector<Draw> draws;
    if (camera) collectSprites(engine, view, draws);
    recordUi(engine);
    if (camera) {
        drawSprites(draws, view);
    } else {
        clear(view);
        warnOnce("no camera in the scene: the world is not drawn");
    }
    playUi();

    text_.endFrame();
    dropUnseenLayers();
    trimTurned();
    dropStaleTextures();
}

namespace {

// Where a sprite's local axes land on the map plane, per world unit.
struct Axes {
    Vec2 x, y;
};

Vec2 perpendicularRight(Vec2 v) { return {v.y, -v.x}; }
Vec2 perpendicularLeft(Vec2 v) { return {-v.y, v.x}; }

// Keeps a projected axis at least `minimum` long. An axis seen end-on has no direction
// of its own; it takes the one at a right angle to the other axis, on the side that
// keeps the picture unmirrored.
Vec2 widen(Vec2 axis, Vec2 fallbackDirection, float minimum) {
    float len = axis.length();
    if (len >= minimum) return axis;
    // A sprite turned 80 degrees about the vertical axis has x axis (0.17, 0), which is stretched
    // to (0.35, 0). At 90 degrees almost no length is left to take a direction from, so the
    // fallback gives it. If that has no length either, the axis is returned as it came.
    Vec2 dir = len > 1e-4f ? axis * (1.0f / len) : fallbackDirection;
    float dl = dir.length();
    if (dl <= 1e-6f) return axis;
    return dir * (minimum / dl);
}

// A figure turns only within the map plane, so its axes keep full length and are never squashed.
// Other sprites project their full rotation; both widen calls read the raw ex and ey, so neither
// result depends on the other.
Axes spriteAxes(const SpriteRenderer& r) {
    if (r.figure) {
        float a = r.figureHeadingDegrees() * kDegToRad;
        float c = std::cos(a), s = std::sin(a);
        return {{c, s}, {-s, c}};
    }
    Quat q = r.transform().rotation();
    Vec2 ex = q.rotate({1, 0, 0}).xy();
    Vec2 ey = q.rotate({0, 1, 0}).xy();
    float m = Renderer::kMinProjectedExtent;
    Vec2 wx = widen(ex, perpendicularRight(ey), m);
    Vec2 wy = widen(ey, perpendicularLeft(ex), m);
    return {wx, wy};
}

// Compares with the identity, so a half turn is still turned and goes through the quad path. The
// tolerance moves the far edge of a 1000-pixel side by about 0.01 pixel, too little to see.
bool unturned(const Axes& a) {
    constexpr float e = 1e-5f;
    return std::fabs(a.x.x - 1.0f) < e && std::fabs(a.x.y) < e && std::fabs(a.y.x) < e && std::fabs(a.y.y - 1.0f) < e;
}

struct SpriteItem {
    SpriteRenderer* renderer;
    int order;
    float y;
    std::uint64_t serial;
};

}  // namespace

void Renderer::collectSprites(Engine& engine, const View& view, std::vector<Draw>& draws) {
    std::vector<SpriteItem> items;
    for (SpriteRenderer* r : engine.scene().findAll<SpriteRenderer>()) {
        if (!r->enabled()) continue;
        if (!r->sprite || !r->sprite->image) {
            warnOnce("sprite renderer on '" + r->object().name() + "' has no sprite; not drawn");
            continue;
        }
        float y = r->transform().position().y;
        items.push_back({r, r->sortingOrder, std::isnan(y) ? 0.0f : y, r->object().serial()});
    }
    // Lower order first; within an order, higher on the map first so lower ones stand
    // in front; the creation serial keeps ties stable from frame to frame.
    std::sort(items.begin(), items.end(), [](const SpriteItem& a, const SpriteItem& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.y != b.y) return a.y > b.y;
        return a.serial < b.serial;
    });

    // Where each sprite lands, worked out before anything is drawn, so the clear can be
    // left out when the first picture is opaque and covers the whole target (the map).
    draws.reserve(items.size());
    for (const SpriteItem& item : items) {
        SpriteRenderer& r = *item.renderer;
        const Sprite& sprite = *r.sprite;
        Vec2 size = sprite.worldSize();
        Vec3 scale = r.transform().lossyScale();
        float w = size.x * scale.x, h = size.y * scale.y;
        if (!std::isfinite(w) || !std::isfinite(h) || w == 0.0f || h == 0.0f) continue;
        if (r.color.a <= 0.0f) continue;

        Axes axes = spriteAxes(r);
        Vec2 pos = r.transform().position().xy();
        float left = -sprite.pivot.x * w, right = (1.0f - sprite.pivot.x) * w;
        float bottom = -sprite.pivot.y * h, top = (1.0f - sprite.pivot.y) * h;
        auto corner = [&](float lx, float ly) { return view.toScreen(pos + axes.x * lx + axes.y * ly); };
        Draw d;
        d.quad[0] = corner(left, top);
        d.quad[1] = corner(right, top);
        d.quad[2] = corner(right, bottom);
        d.quad[3] = corner(left, bottom);

        float minX = d.quad[0].x, maxX = d.quad[0].x, minY = d.quad[0].y, maxY = d.quad[0].y;
        for (const SDL_FPoint& p : d.quad) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        if (!(maxX >= 0.0f && minX <= static_cast<float>(view.width) && maxY >= 0.0f &&
              minY <= static_cast<float>(view.height)))
            continue;  // off screen (or not a number at all)

        d.color = toColor(r.color, 1.0f);
        // Figures, and sprites drawn at another size than their picture's, as copies
        // made beforehand at the size and heading they are drawn: a scaled or turned
        // copy costs a rasterizer at every pixel of every frame, a plain one far less.
        const bool unturnedSprite = !r.figure && unturned(axes);
        const bool prepared = turnFigures_ && (r.figure || (unturnedSprite && maxX - minX <= kLargestPrepared &&
                                                            maxY - minY <= kLargestPrepared));
        if (prepared) {
            const Image& img = *sprite.image;
            const float heading = r.figure ? std::atan2(axes.x.y, axes.x.x) * kRadToDeg : 0.0f;
            Turned* t = img.width > 0 && img.height > 0
                                  ? turnedFor(sprite.image, sprite.pivot, heading, w * view.ppu / static_cast<float>(img.width),
                                              h * view.ppu / static_cast<float>(img.height))
                                  : nullptr;
            if (t && (d.texture = cachedFor(t->image))) {
                // Once in its texture the copy's own pixels are not needed again: the
                // texture lives as long as the copy (both go when it is dropped).
                if (!t->image->rgba.empty()) {
                    t->image->rgba.clear();
                    t->image->rgba.shrink_to_fit();
                }
                const SDL_FPoint at = view.toScreen(pos);
                d.dst = {toPixel(at.x) - t->pivotX, toPixel(at.y) - t->pivotY, t->image->width, t->image->height};
                d.unturned = true;
                d.flip = 0;
                const auto x0 = static_cast<float>(d.dst.x), y0 = static_cast<float>(d.dst.y);
                const auto x1 = static_cast<float>(d.dst.x + d.dst.w), y1 = static_cast<float>(d.dst.y + d.dst.h);
                d.quad[0] = {x0, y0};
                d.quad[1] = {x1, y0};
                d.quad[2] = {x1, y1};
                d.quad[3] = {x0, y1};
                draws.push_back(d);
                continue;
            }
        }
        d.texture = cachedFor(sprite.image);
        if (!d.texture) {
            warnOnce("sprite '" + sprite.name + "' has no usable picture; not drawn");
            continue;
        }
        d.unturned = unturned(axes);
        d.dst = snapRect(minX, minY, maxX, maxY);
        d.flip = (w < 0.0f ? SDL_FLIP_HORIZONTAL : 0) | (h < 0.0f ? SDL_FLIP_VERTICAL : 0);
        draws.push_back(d);
    }
}

void Renderer::drawSprites(std::vector<Draw>& draws, const View& view) {
    const bool covered = !draws.empty() && draws.front().texture->opaque && draws.front().color.a == 255 &&
                         draws.front().unturned && draws.front().dst.x <= 0 && draws.front().dst.y <= 0 &&
                         draws.front().dst.x + draws.front().dst.w >= view.width &&
                         draws.front().dst.y + draws.front().dst.h >= view.height;
    if (!covered) clear(view);

    bool first = true;
    for (Draw& d : draws) {
        if (std::exchange(first, false) && covered && drawBackdrop(d, view)) continue;
        if (outlines_ && d.texture->slot.texture) {
            addOutline(d);
            continue;
        }
        flushRun();
        SDL_Texture* tex = d.texture->texture;
        blendFor(*d.texture, d.color.a);
        if (d.unturned) {
            SDL_SetTextureColorMod(tex, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(tex, d.color.a);
            // A turned copy is far dearer than a plain one on the software renderer,
            // even turned by nothing.
            if (d.flip == 0)
                SDL_RenderCopy(sdl_, tex, &d.texture->src, &d.dst);
            else
                SDL_RenderCopyEx(sdl_, tex, &d.texture->src, &d.dst, 0.0, nullptr, static_cast<SDL_RendererFlip>(d.flip));
        } else {
            SDL_FPoint uv[4];
            texCoords(*d.texture, 0.0f, 0.0f, 1.0f, 1.0f, uv);
            drawQuad(sdl_, tex, d.quad, d.color, uv);
        }
    }
    flushRun();
}

void Renderer::addOutline(const Draw& d) {
    const CachedTexture& e = *d.texture;
    if (e.outline.size() < 3) return;  // nothing of it shows
    // One geometry call takes one texture, so sprites on pages A, A, B, A make three runs.
    // flushRun resets runTexture_, so it is set afterwards.
    if (runTexture_ != e.texture) flushRun();
    runTexture_ = e.texture;
    // The picture's corners on the target: top-left, top-right, bottom-left.
    SDL_FPoint tl, tr, bl;
    // An unturned sprite uses the snapped rect, so its edges fall where RenderCopyEx would put
    // them. A flip swaps the corners: x from 10 to 30 mirrored gives tl.x = 30 and tr.x = 10.
    if (d.unturned) {
        auto x0 = static_cast<float>(d.dst.x), y0 = static_cast<float>(d.dst.y);
        auto x1 = static_cast<float>(d.dst.x + d.dst.w), y1 = static_cast<float>(d.dst.y + d.dst.h);
        bool h = (d.flip & SDL_FLIP_HORIZONTAL) != 0, v = (d.flip & SDL_FLIP_VERTICAL) != 0;
        tl = {h ? x1 : x0, v ? y1 : y0};
        tr = {h ? x0 : x1, v ? y1 : y0};
        bl = {h ? x1 : x0, v ? y0 : y1};
    } else {
        tl = d.quad[0];
        tr = d.quad[1];
        bl = d.quad[3];
    }
    const auto w = static_cast<float>(e.src.w), h = static_cast<float>(e.src.h);
    const int base = static_cast<int>(runVertices_.size());
    for (const SDL_FPoint& p : e.outline) {
        float u = p.x / w, v = p.y / h;
        SDL_Vertex vert;
        // Three corners are enough because the sprite is a parallelogram. With tl (100, 100), tr
        // (200, 100) and bl (100, 150), u = 0.25 and v = 0.5 give (125, 125).
        vert.position = {tl.x + (tr.x - tl.x) * u + (bl.x - tl.x) * v, tl.y + (tr.y - tl.y) * u + (bl.y - tl.y) * v};
        vert.color = d.color;
        vert.tex_coord = texPoint(e, u, v);
        runVertices_.push_back(vert);
    }
    const int n = static_cast<int>(e.outline.size());
    // A fan around the first corner: four corners with base 4 give the triangles 4, 5, 6 and 4, 6,
    // 7.
    for (int i = 1; i + 1 < n; ++i)
        for (int k : {0, i, i + 1}) runIndices_.push_back(base + k);
}

// Harmless with no run pending. No blend mode is set, as runs hold only atlas pages.
void Renderer::flushRun() {
    if (runTexture_ && !runIndices_.empty()) {
        // The vertex colour carries the tint here; a leftover texture tint would apply twice.
        SDL_SetTextureColorMod(runTexture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(runTexture_, 255);
        SDL_RenderGeometry(sdl_, runTexture_, runVertices_.data(), static_cast<int>(runVertices_.size()),
                           runIndices_.data(), static_cast<int>(runIndices_.size()));
    }
    runTexture_ = nullptr;
    runVertices_.clear();
    runIndices_.clear();
}

bool Renderer::drawBackdrop(const Draw& d, const View& view) {
    Backdrop& b = backdrop_;
    const std::shared_ptr<const Image> image = d.texture->image.lock();
    // Alpha is not compared because the caller comes here only at 255. The picture is compared
    // through its weak_ptr, so a new Image at a dead one's address is not taken for the old.
    const bool same = b.drawn && b.width == view.width && b.height == view.height && b.image.lock() == image &&
                      b.x == d.dst.x && b.y == d.dst.y && b.w == d.dst.w && b.h == d.dst.h && b.r == d.color.r &&
                      b.g == d.color.g && b.b == d.color.b && b.flip == d.flip;
    if (!same) {
        // Cleared first, so that an early return below leaves the copy marked as out of date.
        b.drawn = false;
        // Only a new target size needs a new texture; a changed tint, place or picture is redrawn
        // into the one at hand. It needs no clear, since the picture covers all of it.
        if (!b.texture || b.width != view.width || b.height != view.height) {
            if (b.texture) SDL_DestroyTexture(b.texture);
            b.texture = nullptr;
            if (!SDL_RenderTargetSupported(sdl_)) return false;
            b.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, view.width, view.height);
            if (!b.texture) return false;
            SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(b.texture, SDL_ScaleModeNearest);
            b.width = view.width;
            b.height = view.height;
        }
        // The target in use is remembered and put back, or the rest of the frame would land in the
        // backdrop texture.
        SDL_Texture* screen = SDL_GetRenderTarget(sdl_);
        if (SDL_SetRenderTarget(sdl_, b.texture) != 0) return false;
        blendFor(*d.texture, d.color.a);
        SDL_SetTextureColorMod(d.texture->texture, d.color.r, d.color.g, d.color.b);
        SDL_SetTextureAlphaMod(d.texture->texture, d.color.a);
        SDL_RenderCopyEx(sdl_, d.texture->texture, &d.texture->src, &d.dst, 0.0, nullptr,
                         static_cast<SDL_RendererFlip>(d.flip));
        SDL_SetRenderTarget(sdl_, screen);
        b.image = image;
        b.x = d.dst.x;
        b.y = d.dst.y;
        b.w = d.dst.w;
        b.h = d.dst.h;
        b.r = d.color.r;
        b.g = d.color.g;
        b.b = d.color.b;
        b.flip = d.flip;
        b.drawn = true;
    }
    SDL_RenderCopy(sdl_, b.texture, nullptr, nullptr);
    return true;
}

Renderer::Turned* Renderer::turnedFor(const std::shared_ptr<const Image>& image, Vec2 pivot, float heading,
                                      float scaleX, float scaleY) {
    constexpr float kStep = 360.0f / static_cast<float>(kFigureHeadings);
    constexpr float kScaleSteps = 64.0f;
    if (!std::isfinite(heading) || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return nullptr;
    constexpr float kFar = 1.0e6f;  // a scale past this draws nothing sensible anyway
    if (std::fabs(scaleX) > kFar || std::fabs(scaleY) > kFar) return nullptr;
    int step = static_cast<int>(std::lround(heading / kStep)) % kFigureHeadings;
    if (step < 0) step += kFigureHeadings;
    const int sx = static_cast<int>(std::lround(scaleX * kScaleSteps)), sy = static_cast<int>(std::lround(scaleY * kScaleSteps));
    if (sx == 0 || sy == 0) return nullptr;
    const TurnKey key{image.get(), step, sx, sy};
    auto it = turned_.find(key);
    if (it != turned_.end() && it->second.source.lock() != image) {
        // Same address, another picture: the old one died and a new one took its place.
        turnedBytes_ -= it->second.bytes;
        turned_.erase(it);
        it = turned_.end();
    }
    if (it == turned_.end()) {
        TurnedPicture made = turnPicture(*image, pivot, static_cast<float>(step) * kStep,
                                         static_cast<float>(sx) / kScaleSteps, static_cast<float>(sy) / kScaleSteps);
        if (made.image.width <= 0 || made.image.height <= 0) return nullptr;
        Turned t;
        t.source = image;
        t.pivotX = made.pivotX;
        t.pivotY = made.pivotY;
        t.bytes = made.image.rgba.size();
        turnedBytes_ += t.bytes;
        t.image = std::make_shared<Image>(std::move(made.image));
        it = turned_.emplace(key, std::move(t)).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void Renderer::trimTurned() {
    for (auto it = turned_.begin(); it != turned_.end();) {
        if (it->second.source.expired()) {
            turnedBytes_ -= it->second.bytes;
            it = turned_.erase(it);
        } else {
            ++it;
        }
    }
    if (turnedBytes_ <= kTurnedBudget) return;
    // Down to three quarters of the budget at once, so a crowd at the limit does not
    // sort the copies every frame; never the ones this frame draws.
    std::vector<std::pair<std::uint64_t, TurnKey>> byAge;
    byAge.reserve(turned_.size());
    for (const auto& [key, t] : turned_) byAge.emplace_back(t.lastUsed, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, key] : byAge) {
        if (turnedBytes_ <= kTurnedBudget / 4 * 3 || used == frame_) break;
        auto it = turned_.find(key);
        turnedBytes_ -= it->second.bytes;
        turned_.erase(it);
    }
}

bool Renderer::readPixels(Image& out, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Pixels are read into a local image and moved out only on success, so a failed read leaves
    // the caller's picture as it was.
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0);
    if (SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), width * 4) != 0) return false;
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    out = std::move(img);
    return true;
}

}  // namespace engine::platform
