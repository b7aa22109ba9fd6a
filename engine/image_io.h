// SPDX-License-Identifier: MIT
#pragma once
// PNG encoding of pictures (screenshots to share, test artefacts). Pixels go in as
// they are kept everywhere else: RGBA8, top row first.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sprite.h"

namespace engine {

// Without alpha the file holds 24-bit RGB: a shared screenshot has no use for the
// alpha channel, and some viewers show a transparent one as a checkerboard.
std::vector<std::uint8_t> encodePng(const Image& image, bool withAlpha);
// Written whole or not at all (engine/file_io.h), into a folder that must be there: a
// failure leaves the old file as it was. False, with `error` saying why, on a failure.
bool writePng(const Image& image, const std::string& path, bool withAlpha, std::string* error = nullptr);

}  // namespace engine
