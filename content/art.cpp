// SPDX-License-Identifier: MIT
#include "content/art.h"

#include "content/art_parts.h"

#include <stb_image_write.h>

#include <algorithm>
#include <future>

namespace content::art {

namespace parts {

raster::Canvas finish(const raster::Canvas& layer, float scale) {
    return raster::finishFigure(layer, 1.6f * scale, pal::ink, 2.0f * scale, 3.0f * scale, 3.0f * scale, 0.38f);
}

Picture makePicture(std::string name, const raster::Canvas& c, float pixelsPerUnit) {
    Picture p;
    p.name = std::move(name);
    p.bitmap = c.toBitmap();
    p.pixelsPerUnit = pixelsPerUnit;
    return p;
}

raster::Canvas toCanvas(const Bitmap& b) {
    raster::Canvas c(b.width, b.height);
    for (std::size_t i = 0; i + 3 < b.rgba.size() && i + 3 < c.px.size(); i += 4) {
        const float a = static_cast<float>(b.rgba[i + 3]) / 255.0f;
        for (std::size_t k = 0; k < 3; ++k) c.px[i + k] = static_cast<float>(b.rgba[i + k]) / 255.0f * a;
        c.px[i + 3] = a;
    }
    return c;
}

}  // namespace parts

std::vector<Picture> paintAll() {
    // The groups share nothing while they paint: each runs on a worker thread of its
    // own, and their pictures are put together in this order whatever finishes first,
    // so the set is the same picture for picture as painting them one after another.
    // The menu's ground, the largest single picture, needs none of them and starts first.
    auto ground = aside([] { return parts::menuGround(); });
    using Group = void (*)(std::vector<Picture>&);
    const Group groups[] = {
        parts::addSoldiers,
        parts::addVehicles,
        parts::addEffects,
        parts::addTowerBases,
        [](std::vector<Picture>& v) { parts::addShooters(v, 0, 3); },
        [](std::vector<Picture>& v) { parts::addShooters(v, 3, 3); },
        [](std::vector<Picture>& v) { parts::addShooters(v, 6, parts::kShooterCount - 6); },
        parts::addProjectiles,
        parts::addWeaponIcons,
        parts::addUi,
        parts::addHudIcons,
    };
    std::vector<std::future<std::vector<Picture>>> painting;
    for (Group g : groups)
        painting.push_back(aside([g] {
            std::vector<Picture> v;
            g(v);
            return v;
        }));
    std::vector<Picture> out;
    out.reserve(256);
    out.push_back(parts::logoBadge());
    for (auto& group : painting)
        for (Picture& p : group.get()) out.push_back(std::move(p));
    // The badge is painted first (here, meanwhile) but listed where it always was.
    std::rotate(out.begin(), out.begin() + 1, out.end());
    out.push_back(parts::menuBackground(out, ground.get()));
    return out;
}

Bitmap paintMap(const MapLook& look) { return parts::paintMapCanvas(look).toBitmap(); }

bool writePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return false;
    const std::size_t need = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height) * 4u;
    if (bitmap.rgba.size() != need || path.empty()) return false;
    return stbi_write_png(path.c_str(), bitmap.width, bitmap.height, 4, bitmap.rgba.data(), bitmap.width * 4) != 0;
}

}  // namespace content::art
