// SPDX-License-Identifier: MIT
// zamborel-icons OUTDIR: the game's icon, the menu's badge as the game paints it, at
// the sizes desktops look for, as OUTDIR/NxN/apps/zamborel.png (a hicolor theme's
// layout). Run at build time, so the installed icons are the game's own pictures.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/art.h"
#include "content/art_parts.h"

namespace {

using content::art::Bitmap;

// An area average over straight alpha, weighting each texel's colour by its alpha so
// the transparent surround does not darken the edge.
Bitmap shrink(const Bitmap& from, int size) {
    Bitmap out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    const double scale = static_cast<double>(from.width) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int x0 = static_cast<int>(x * scale), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * scale));
            const int y0 = static_cast<int>(y * scale), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * scale));
            double r = 0, g = 0, b = 0, a = 0;
            int n = 0;
            for (int sy = y0; sy < y1 && sy < from.height; ++sy) {
                for (int sx = x0; sx < x1 && sx < from.width; ++sx) {
                    const std::uint8_t* p = &from.rgba[(static_cast<std::size_t>(sy) * from.width + sx) * 4];
                    const double alpha = p[3] / 255.0;
                    r += p[0] * alpha;
                    g += p[1] * alpha;
                    b += p[2] * alpha;
                    a += alpha;
                    ++n;
                }
            }
            std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a > 0) {
                q[0] = static_cast<std::uint8_t>(std::clamp(r / a + 0.5, 0.0, 255.0));
                q[1] = static_cast<std::uint8_t>(std::clamp(g / a + 0.5, 0.0, 255.0));
                q[2] = static_cast<std::uint8_t>(std::clamp(b / a + 0.5, 0.0, 255.0));
                q[3] = static_cast<std::uint8_t>(std::clamp(a / n * 255.0 + 0.5, 0.0, 255.0));
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zamborel-icons OUTDIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const Bitmap badge = content::art::parts::logoBadge().bitmap;
    if (badge.width != badge.height || badge.width < 256) {
        std::fprintf(stderr, "zamborel-icons: the badge is %dx%d, not a square of 256 or more\n", badge.width,
                     badge.height);
        return 1;
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const fs::path folder = fs::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        fs::create_directories(folder, ec);
        const std::string file = (folder / "zamborel.png").string();
        if (ec || !content::art::writePng(size == badge.width ? badge : shrink(badge, size), file)) {
            std::fprintf(stderr, "zamborel-icons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
