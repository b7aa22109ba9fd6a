// SPDX-License-Identifier: MIT
#pragma once
// Finding the text faces on the machine the game runs on. Distributions keep fonts in
// different places, so the game asks the system's font configuration for a sans face
// that has every Portuguese letter (DejaVu Sans where it is installed) instead of
// reading a fixed path. The page ships its own two files and keeps their paths.

#include <string>

#include "engine/platform/platforms.h"

namespace engine::platform {

// The letters every text of the game may hold beyond ASCII ("MÁXIMO", "FUMAÇA", "JÁ").
inline constexpr const char32_t* kPortugueseLetters = U"ÁÀÂÃÉÊÍÓÔÕÚÜÇáàâãéêíóôõúüç";

struct FontSearch {
    FontFiles files;    // set when `error` is empty
    std::string error;  // why no usable face was found: a sentence for the player
};

// A regular and a bold face that load and cover kPortugueseLetters. A missing bold
// face is not fatal: the regular one stands in for it. In the browser build: the
// page's own files.
FontSearch findFonts();

// True when the file opens as a font and has a glyph for every letter of `letters`:
// the check findFonts applies to what the font configuration offers.
bool fontCovers(const std::string& file, const char32_t* letters);

}  // namespace engine::platform
