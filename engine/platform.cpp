// SPDX-License-Identifier: MIT
#include "engine/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/engine.h"

namespace engine {

// Resolves the kernel's link to the running executable and keeps only its directory.
std::string programFolder() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator and cuts long paths silently, so a result that fills all 4095
    // bytes counts as a failure, like an error.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer - 1) return {};
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n))).parent_path().string();
}

// audio() dereferences this pointer unchecked, so a device exists from construction; a back end
// swaps in its own through setAudio.
Platform::Platform() : audio_(std::make_unique<RecordingAudioDevice>()) {}
Platform::~Platform() = default;

void Platform::pollEvents(Input&) {}
void Platform::render(Engine&) {}
bool Platform::capture(Image&) { return false; }
// For example, "AB CD" at 10 pixels, not bold, wrapped at 20: each word is 12.4 wide, both with
// the space 31, so two lines of 12 give {13, 24}.
Vec2 Platform::measureText(std::string_view utf8, int pixelSize, bool bold, int wrapWidth) {
    // About 0.62 em per character (0.68 bold) and 1.17 em per line: a sans face's
    // digits and capitals, which is what HUD labels mostly hold.
    float size = static_cast<float>(std::max(pixelSize, 1));
    float advance = size * (bold ? 0.68f : 0.62f);
    float lineHeight = std::ceil(size * 1.17f);
    float widest = 0.0f;
    int lines = 0;
    auto endLine = [&](float w) {
        widest = std::max(widest, w);
        ++lines;
    };
    std::size_t start = 0;
    // With <=, text ending in a newline still counts its empty last line.
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        // Greedy wrapping at spaces, as the real faces wrap.
        float w = 0.0f;
        std::size_t i = 0;
        while (i < line.size()) {
            std::size_t space = line.find(' ', i);
            std::size_t stop = space == std::string_view::npos ? line.size() : space;
            float word = 0.0f;
            // UTF-8 continuation bytes add no width, so an accented letter of two bytes counts
            // once.
            for (std::size_t k = i; k < stop; ++k)
                if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) word += advance;
            float withSpace = w > 0.0f ? w + advance + word : word;
            // A word wider than wrapWidth is never split, so the result can exceed wrapWidth.
            if (wrapWidth > 0 && w > 0.0f && withSpace > static_cast<float>(wrapWidth)) {
                endLine(w);
                w = word;
            } else {
                w = withSpace;
            }
            i = stop + 1;
        }
        endLine(w);
        start = end + 1;
    }
    // The loop counts one line even for empty text, which must take no height.
    if (utf8.empty()) return {0, 0};
    return {std::ceil(widest), lineHeight * static_cast<float>(lines)};
}

void Platform::openUrl(std::string_view url) { openedUrls_.emplace_back(url); }

}  // namespace engine
