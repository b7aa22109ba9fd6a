// SPDX-License-Identifier: MIT
#pragma once
// Keys made once and kept in a data folder, readable by its owner only: the game's own
// ranking service keeps its secret and API key so (ranking-service.json), and
// zamborel-server --web the keys it hands its page (page-keys.json), so that a restart
// changes nothing for a page that is open or a game that is running.

#include <string>

namespace server {

struct KeptKeys {
    std::string secret;
    std::string apiKey;
};

// Reads them from `file`, or makes and writes them when it does not exist: two copies
// starting at once on a new folder agree on one pair, and nothing is ever written
// through a link. A file others could read is narrowed to its owner (`warning` says
// so). Empty `error` on success; the error names the file, never what it holds.
KeptKeys loadOrMakeKeys(const std::string& file, std::string& error, std::string& warning);

}  // namespace server
