#pragma once
// Draws one frame of an Engine's scene on an SDL renderer: the main camera's
// background, the sprites of the world, then the UI on top. Both back ends share it:
// the window hands it its GPU (or software) renderer, the headless platform a
// software renderer on a surface. It never presents: the owner reads pixels back
// first when a picture is wanted, then presents.
//
// Textures are made from the sprites' Images on first use and cached by Image; an
// entry whose Image no longer exists is dropped at the end of the frame.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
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

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, Log& log, FontFiles fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame onto the renderer's target, sized width x height pixels.
    void draw(Engine& engine, int width, int height);
    // The current target's pixels (RGBA, A = 255, top row first). False on failure.
    bool readPixels(Image& out, int width, int height);

    std::size_t cachedTextures() const { return textures_.size(); }
    TextPainter& text() { return text_; }

    // A fraction of its unrotated extent below which a turned sprite is not squashed:
    // seen edge-on it would vanish, so it keeps at least this much on each axis.
    static constexpr float kMinProjectedExtent = 0.35f;

private:
    struct CachedTexture {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;
        // Every pixel fully opaque: drawn untinted and unfaded it needs no blending,
        // which spares the rasterizer a read of every pixel under it (the map).
        bool opaque = false;
        bool blending = true;  // the texture's blend mode now
    };
    struct View;  // camera placement for one frame
    struct Draw;  // one sprite's place on the target

    SDL_Texture* textureFor(const std::shared_ptr<const Image>& image);
    CachedTexture* cachedFor(const std::shared_ptr<const Image>& image);
    // Blending on or off for one draw of the texture at this alpha.
    void blendFor(CachedTexture& entry, Uint8 alpha);
    // Clears to the camera's background first unless an opaque sprite covers it all.
    void drawSprites(Engine& engine, const View& view);
    void clear(const View& view);
    // False when the target cannot take a texture to draw into; then it is drawn directly.
    bool drawBackdrop(const Draw& d, const View& view);
    void drawUi(Engine& engine);
    void drawImage(const UiImage& image, const Rect& rect);
    void drawText(const Text& text, const Rect& rect, const InputField* focusedField, std::uint64_t frame);
    SDL_Texture* white();
    void dropStaleTextures();
    void warnOnce(const std::string& what);

    SDL_Renderer* sdl_;
    Log& log_;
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
    SDL_Texture* white_ = nullptr;  // 1x1, for images without a sprite
};

}  // namespace engine::platform
