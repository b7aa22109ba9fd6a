// SPDX-License-Identifier: MIT
#pragma once
// Draws one frame of an Engine's scene on an SDL renderer: the main camera's
// background, the sprites of the world, then the UI on top. Both back ends share it:
// the window hands it its GPU (or software) renderer, the headless platform a
// software renderer on a surface. It never presents: the owner reads pixels back
// first when a picture is wanted, then presents.
//
// Textures are made from the sprites' Images on first use and cached by Image; an
// entry whose Image no longer exists is dropped at the end of the frame. Pictures and
// labels small enough share the pages of an Atlas, so a frame draws from one texture
// nearly throughout; the map and other large pictures keep textures of their own.
// Every picture and label a frame needs is uploaded before its first draw: an upload
// into a texture already drawn from in the frame would make the rasterizer finish
// the frame's work so far first.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/platform/atlas.h"
#include "engine/platform/platforms.h"
#include "engine/platform/text_painter.h"
#include "engine/sprite.h"

#include <SDL_stdinc.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Engine;
class Camera;
class Object;
class UiImage;
class Text;
class InputField;
struct Rect;
}  // namespace engine

namespace engine::platform {

struct RendererOptions {
    // Small pictures and labels in shared atlas pages; false gives each its own
    // texture (the reference the atlas is checked against).
    bool atlas = true;
    // On the software renderer too. There a change of texture costs next to nothing,
    // and a page of its own costs its whole size in memory (16 MB at 2048), so by
    // default each picture keeps a texture of its own size there.
    bool atlasInSoftware = false;
    int atlasPageSize = 2048;
    // Sprites drawn as the rect around their visible texels instead of their whole
    // rect, in runs of one texture. Auto: not on the software renderer, whose blits
    // outrun its triangles.
    enum class Outlines { Auto, On, Off };
    Outlines outlines = Outlines::Auto;
    // A part of a screen-space canvas (a direct child's tree: the top bar, the shop
    // bar) that shows the same as in the frame before is drawn once into a picture of
    // its own and copied from it until it changes; false draws every widget every frame.
    bool cacheUi = true;
    // Figures drawn as copies of themselves turned beforehand to the nearest of
    // kFigureHeadings headings at the size they are drawn; false draws the picture
    // itself as a turned quad.
    bool turnFigures = true;
};

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, Log& log, FontFiles fonts, RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame onto the renderer's target, sized width x height pixels.
    void draw(Engine& engine, int width, int height);
    // The current target's pixels (RGBA, A = 255, top row first). False on failure.
    bool readPixels(Image& out, int width, int height);

    std::size_t cachedTextures() const { return textures_.size(); }
    // The atlas pages in use (0 with the atlas off).
    std::size_t atlasPages() const { return atlas_ ? atlas_->pages() : 0; }
    TextPainter& text() { return text_; }

    // A fraction of its unrotated extent below which a turned sprite is not squashed:
    // seen edge-on it would vanish, so it keeps at least this much on each axis.
    static constexpr float kMinProjectedExtent = 0.35f;
    // Headings a figure is turned to in advance: under 1.5 degrees from any heading,
    // less than a pixel at the tip of the largest figure.
    static constexpr int kFigureHeadings = 128;
    // Bytes of turned copies kept (in their textures); beyond it the ones drawn longest
    // ago go.
    static constexpr std::size_t kTurnedBudget = 12u << 20;
    std::size_t turnedCopies() const { return turned_.size(); }
    // Times a part of the UI was drawn into its layer (for tests and the bench).
    std::uint64_t layersDrawn() const { return layersDrawn_; }

private:
    struct CachedTexture {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;  // its own, or an atlas page
        SDL_Rect src{0, 0, 0, 0};         // the picture's texels in it
        int textureWidth = 0, textureHeight = 0;
        Atlas::Slot slot;  // in a page when slot.texture is set
        // The corners, in texels of the picture (0..width, 0..height), of the part
        // outside which drawing it changes no pixel: empty when nothing of it can show.
        std::vector<SDL_FPoint> outline;
        // Every pixel fully opaque: drawn untinted and unfaded it needs no blending,
        // which spares the rasterizer a read of every pixel under it (the map).
        bool opaque = false;
        bool blending = true;  // the texture's blend mode now
        std::uint64_t serial = 0;  // this upload (newContentSerial)
    };
    struct View;  // camera placement for one frame
    struct Draw;  // one sprite's place on the target
    // One recorded UI draw: triangles (vertices and indices in uiVertices_ and
    // uiIndices_) or, for a label, a copy of a texture rect to a target rect.
    struct UiOp {
        SDL_Texture* texture = nullptr;
        bool blend = true;
        bool copy = false;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        SDL_Rect src{0, 0, 0, 0}, dst{0, 0, 0, 0};
        SDL_Color color{255, 255, 255, 255};
        std::uint64_t content = 0;  // serial of what the texture shows there
    };
    // The ops of one part of a canvas: a direct child's tree, or the canvas's own widgets.
    struct UiPart {
        std::uint64_t key = 0;  // the part's top object
        int firstOp = 0, endOp = 0;
        bool cacheable = false;  // on a screen-space canvas
    };
    // A part drawn once: its pixels over whatever lies beneath, as straight alpha in a
    // texture of its own, copied in runs of tiles that are opaque (no blending needed),
    // partly covered (blended) or empty (skipped).
    struct UiLayer {
        std::uint64_t signature = 0;  // of the part's ops in the latest frame
        int sameFrames = 0;           // frames in a row it was the same before this one
        std::uint64_t drawnSignature = 0;
        bool drawn = false;
        SDL_Texture* texture = nullptr;
        int textureWidth = 0, textureHeight = 0;
        SDL_Rect bounds{0, 0, 0, 0};
        struct Run {
            SDL_Rect rect;  // in the part's bounds
            bool blend;
        };
        std::vector<Run> runs;
        std::uint64_t seenFrame = 0;
    };

    // A point of the picture (0..1 over it) in its texture's coordinates.
    static SDL_FPoint texPoint(const CachedTexture& entry, float u, float v);
    // The corners of the picture's part u0..u1 x v0..v1 in the order drawQuad takes them.
    static void texCoords(const CachedTexture& entry, float u0, float v0, float u1, float v1, SDL_FPoint out[4]);
    static std::vector<SDL_FPoint> visibleOutline(const Image& image);
    CachedTexture* cachedFor(const std::shared_ptr<const Image>& image);
    void release(CachedTexture& entry);
    // Blending on or off for one draw of the texture at this alpha.
    void blendFor(CachedTexture& entry, Uint8 alpha);
    // Where each visible sprite lands, with its picture uploaded.
    void collectSprites(Engine& engine, const View& view, std::vector<Draw>& draws);
    // Clears to the camera's background first unless an opaque sprite covers it all.
    void drawSprites(std::vector<Draw>& draws, const View& view);
    // A sprite's outline into the run's triangles.
    void addOutline(const Draw& d);
    void flushRun();
    void clear(const View& view);
    // False when the target cannot take a texture to draw into; then it is drawn directly.
    bool drawBackdrop(const Draw& d, const View& view);
    void recordUi(Engine& engine);
    void playUi();
    void playOps(std::size_t first, std::size_t end);
    std::uint64_t signatureOf(const UiPart& part) const;
    SDL_Rect boundsOf(const UiPart& part) const;
    // Draws the part into its layer; false when the renderer cannot draw off screen.
    bool drawLayer(UiLayer& layer, const UiPart& part);
    void copyLayer(const UiLayer& layer);
    void dropUnseenLayers();
    void recordImage(const UiImage& image, const Rect& rect);
    void recordText(const Text& text, const Rect& rect, const InputField* focusedField, std::uint64_t frame);
    // A quad of the entry's picture; uv in 0..1 over the whole picture.
    void recordQuad(const CachedTexture& entry, bool blend, const SDL_FPoint quad[4], const SDL_FPoint uv[4], SDL_Color c);
    void recordFan(const CachedTexture& entry, const std::vector<SDL_Vertex>& vertices);
    void recordCopy(SDL_Texture* texture, std::uint64_t content, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color c);
    CachedTexture* white();
    // The figure's copy turned to `heading` at `scaleX` x `scaleY` pixels per texel,
    // made on first use; null when it cannot be made.
    struct Turned;
    Turned* turnedFor(const std::shared_ptr<const Image>& image, Vec2 pivot, float heading, float scaleX, float scaleY);
    void trimTurned();
    void dropStaleTextures();
    void warnOnce(const std::string& what);

    SDL_Renderer* sdl_;
    Log& log_;
    std::unique_ptr<Atlas> atlas_;  // before text_, which gives its slots back on the way out
    TextPainter text_;
    std::map<const Image*, CachedTexture> textures_;
    // The picture that covers the whole target (the map), drawn once into a texture of
    // the target's size and copied from there pixel for pixel, which is much cheaper
    // for a rasterizer than filtering the scaled picture again every frame. Drawn
    // anew whenever the picture, where it lands, its tint or the target's size change.
    struct Backdrop {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::weak_ptr<const Image> image;
        int x = 0, y = 0, w = 0, h = 0;  // where the picture lands
        Uint8 r = 0, g = 0, b = 0;
        int flip = 0;
        bool drawn = false;
    };
    Backdrop backdrop_;
    std::set<std::string> warned_;
    // A small white picture, for images without a sprite and the caret.
    std::shared_ptr<const Image> whiteImage_;
    struct Turned {
        std::weak_ptr<const Image> source;
        // Its pixels are let go once they are in the copy's texture; the Image stays,
        // as the texture's key, with its size.
        std::shared_ptr<Image> image;
        std::size_t bytes = 0;  // what its texture holds
        int pivotX = 0, pivotY = 0;
        std::uint64_t lastUsed = 0;
    };
    // By source picture, heading step and scale in 1/64 pixel per texel.
    using TurnKey = std::tuple<const Image*, int, int, int>;
    std::map<TurnKey, Turned> turned_;
    std::size_t turnedBytes_ = 0;
    bool turnFigures_ = true;
    std::vector<UiOp> uiOps_;
    std::vector<UiPart> uiParts_;
    std::map<std::uint64_t, UiLayer> uiLayers_;
    // Where a layer is drawn before it is read back: the target's size, cleared only
    // where the layer lies.
    SDL_Texture* uiScratch_ = nullptr;
    int scratchWidth_ = 0, scratchHeight_ = 0;
    std::vector<std::uint32_t> layerPixels_;
    bool cacheUi_ = true;
    std::uint64_t frame_ = 0;
    std::uint64_t layersDrawn_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    std::vector<SDL_Vertex> uiVertices_;
    std::vector<int> uiIndices_;
    std::vector<int> runIndices_;
    bool outlines_ = false;
    SDL_Texture* runTexture_ = nullptr;  // the world's run of triangles
    std::vector<SDL_Vertex> runVertices_;
};

}  // namespace engine::platform
