// SPDX-License-Identifier: MIT
#pragma once
// The configuration's ranking and leaderboard entries as the clients take them, the same
// for the desktop program and the page: addresses without trailing slashes, the board a
// whole number (1 when none is given).

#include <string>

#include "engine/engine.h"

namespace app {

struct Config;

// "https://db.example//" -> "https://db.example".
std::string trimmedUrl(std::string url);

// Fills `out` from `config`. Returns an error line, and leaves `out` as it was, when the
// board id is not a whole number; empty on success.
std::string readServiceConfig(const Config& config, engine::ServiceConfig& out);

}  // namespace app
