// SPDX-License-Identifier: MIT
#pragma once
// The painters behind paintAll(), one per family of pictures, and the palette they
// share so every family keeps the same look. Internal to content/.

#include "content/art.h"
#include "content/art_raster.h"

#include <string>
#include <vector>

namespace content::art::parts {

namespace pal {
using raster::Color;
using raster::hex;
inline const Color ink = hex(0x1f2a24);       // outlines of figures and items
inline const Color skin = hex(0xc98e62);
inline const Color metal = hex(0x3a3f45);
inline const Color metalLight = hex(0x6b737c);
inline const Color wood = hex(0x9a5b2e);
inline const Color fireCore = hex(0xfff6c8);
inline const Color fireMid = hex(0xffb23a);
inline const Color fireOuter = hex(0xe8501f);
inline const Color smoke = hex(0x8a8f94);
inline const Color frost = hex(0xa9bfd6);
}  // namespace pal

// Outline, then soft shadow: the finish shared by everything that stands on the map.
raster::Canvas finish(const raster::Canvas& layer, float scale = 1.0f);
Picture makePicture(std::string name, const raster::Canvas& c, float pixelsPerUnit = 128.0f);

// A star of fire pointing to +x from (0, 0) of the pen, about `size` pixels long.
void muzzleFlash(const raster::Pen& p, float size, std::uint32_t seed);
// Soft grey puffs around (0, 0) of the pen; phase moves them a little.
void smokePuffs(const raster::Pen& p, int count, float radius, float puffSize, float alpha, float phase,
                std::uint32_t seed);

void addSoldiers(std::vector<Picture>& out);
void addVehicles(std::vector<Picture>& out);
void addTowers(std::vector<Picture>& out);
// addTowers in two parts, so they can be painted at once: the bases, badges and pips,
// then the shooters of weapons [first, first + count) of the kShooterCount.
inline constexpr int kShooterCount = 9;
void addTowerBases(std::vector<Picture>& out);
void addShooters(std::vector<Picture>& out, int first, int count);
void addProjectiles(std::vector<Picture>& out);
void addEffects(std::vector<Picture>& out);
void addUi(std::vector<Picture>& out);
void addWeaponIcons(std::vector<Picture>& out);
void addHudIcons(std::vector<Picture>& out);
// Painted last: it is a scene made of the pictures painted before it, on a ground
// (menuGround) that needs none of them and so can be painted meanwhile.
raster::Canvas menuGround();
Picture menuBackground(const std::vector<Picture>& painted, raster::Canvas ground);
Picture menuBackground(const std::vector<Picture>& painted);
Picture logoBadge();

// Shared with the menu scene and the tests: the map painter on a canvas.
raster::Canvas paintMapCanvas(const MapLook& look);
raster::Canvas toCanvas(const Bitmap& b);

}  // namespace content::art::parts
