// SPDX-License-Identifier: MIT
#pragma once
// Every picture of the game, painted by code at start-up: figures, effects, towers,
// projectiles, HUD and menu art, and the map backgrounds. Plain pixels only, so the
// renderer decides how to upload them; nothing here touches a window or a file unless
// asked to (writePng, for tools and checks).
//
// Figures face +x (right) in their bitmap; the renderer rotates them to their heading.

#include <cstdint>
#include <future>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace content::art {

// RGBA8, row-major, top row first, straight (non-premultiplied) alpha.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Picture {
    std::string name;
    Bitmap bitmap;
    float pixelsPerUnit = 128.0f;        // world size = pixels / pixelsPerUnit
    float pivotX = 0.5f, pivotY = 0.5f;  // 0..1 from the left / from the bottom
    int sliceLeft = 0, sliceRight = 0, sliceTop = 0, sliceBottom = 0;  // 9-slice borders, pixels
};

// Every named picture, in a fixed order. The same call always gives the same pixels.
std::vector<Picture> paintAll();

// Runs `fn` on a worker thread when the platform has threads, else at once; either way
// the future holds its result. For work on plain data only, never on scene objects.
template <class Fn>
auto aside(Fn fn) -> std::future<decltype(fn())> {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return std::async(std::launch::deferred, std::move(fn));
#else
    try {
        return std::async(std::launch::async, fn);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::move(fn));  // no thread to be had: here, when asked
    }
#endif
}

// kind: "tree", "rock", "bush", "crates", "house"; unknown kinds are painted as a rock.
struct Obstacle {
    std::string kind;
    float x = 0.0f, y = 0.0f, radius = 0.5f;
};

// World units have their origin at the centre of the map and y pointing up; the bitmap
// is worldWidth * pixelsPerUnit by worldHeight * pixelsPerUnit pixels.
struct MapLook {
    float worldWidth = 16.0f, worldHeight = 9.0f;
    float pixelsPerUnit = 96.0f;
    std::vector<std::vector<std::pair<float, float>>> roads;  // polylines in world units
    float roadWidth = 1.0f;                                   // world units
    std::vector<Obstacle> obstacles;
    std::uint32_t seed = 1;
    int theme = 0;  // 0: green summer field, 1: dry savanna with darker roads
};

// The whole map background: ground texture, roads along the polylines, obstacles and a
// light vignette. Sizes are clamped to something sane (at least 1x1, at most 8192 a side).
Bitmap paintMap(const MapLook& look);

// World point to bitmap pixel (x from the left, y from the top) for a given look.
std::pair<float, float> mapToPixel(const MapLook& look, float x, float y);

// Writes a PNG; false when the bitmap is malformed or the file cannot be written.
bool writePng(const Bitmap& bitmap, const std::string& path);

}  // namespace content::art
