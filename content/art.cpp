#include "content/art.h"

#include "content/art_parts.h"

#include <stb_image_write.h>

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
    std::vector<Picture> out;
    out.reserve(256);
    parts::addSoldiers(out);
    parts::addVehicles(out);
    parts::addEffects(out);
    parts::addTowers(out);
    parts::addProjectiles(out);
    parts::addWeaponIcons(out);
    parts::addUi(out);
    parts::addHudIcons(out);
    out.push_back(parts::logoBadge());
    out.push_back(parts::menuBackground(out));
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
