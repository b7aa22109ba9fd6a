// SPDX-License-Identifier: MIT
#pragma once
// Pictures and sprites. An Image is pixel data (RGBA8, top row first); a Sprite is an
// image with its world size (pixels per unit), pivot and 9-slice borders.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Sprite {
    std::string name;
    std::shared_ptr<const Image> image;
    float pixelsPerUnit = 100.0f;
    Vec2 pivot{0.5f, 0.5f};  // 0..1 from the left and from the bottom
    int sliceLeft = 0, sliceRight = 0, sliceTop = 0, sliceBottom = 0;

    Vec2 worldSize() const {
        if (!image) return {};
        return {static_cast<float>(image->width) / pixelsPerUnit, static_cast<float>(image->height) / pixelsPerUnit};
    }
    bool sliced() const { return sliceLeft || sliceRight || sliceTop || sliceBottom; }
};

}  // namespace engine
