// SPDX-License-Identifier: MIT
#include "engine/image_io.h"

#include "engine/file_io.h"

#include <cstdio>

#include <stb_image_write.h>

namespace engine {

namespace {

// Turns RGBA pixels into PNG bytes in memory, then writes them out as one file. encodePng() checks
// the buffer, packs it to the channels asked for and collects what stb hands to appendTo(). An
// empty result is its only sign of failure, which writePng() turns into a message.
bool wellFormed(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    // Widened before multiplying: 50000 x 50000 pixels already overflow a 32-bit int.
    auto need = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4u;
    return image.rgba.size() >= need;
}

// The bytes stb should read: the RGBA pixels themselves, or an RGB copy of them.
std::vector<std::uint8_t> packed(const Image& image, bool withAlpha) {
    if (withAlpha) return image.rgba;
    auto pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> rgb(pixels * 3u);
    for (std::size_t i = 0; i < pixels; ++i) {
        // Pixel 1 reads bytes 4 to 6 and writes 3 to 5; byte 7, its alpha, is dropped.
        rgb[i * 3 + 0] = image.rgba[i * 4 + 0];
        rgb[i * 3 + 1] = image.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = image.rgba[i * 4 + 2];
    }
    return rgb;
}

void appendTo(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size > 0) out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Image& image, bool withAlpha) {
    std::vector<std::uint8_t> out;
    if (!wellFormed(image)) return out;
    int channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> pixels = packed(image, withAlpha);
    // The stride is one packed row, 4 or 3 bytes a pixel with no padding, and must match what
    // packed() made.
    if (!stbi_write_png_to_func(appendTo, &out, image.width, image.height, channels, pixels.data(),
                                image.width * channels))
        out.clear();
    return out;
}

bool writePng(const Image& image, const std::string& path, bool withAlpha, std::string* error) {
    std::vector<std::uint8_t> bytes = encodePng(image, withAlpha);
    std::string why = bytes.empty() ? "cannot write '" + path + "': there is no picture"
                                    // Staged beside it: a failure (a full disk) never
                                    // costs the picture already there.
                                    : writeFileReplacing(path, bytes, {}, /*playerPath=*/true);
    // Also set on success, to an empty string, so an old message does not linger.
    if (error) *error = why;
    return why.empty();
}

}  // namespace engine
