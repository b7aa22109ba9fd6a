// SPDX-License-Identifier: MIT
#include "app/service_config.h"

#include <charconv>

#include "app/config.h"

namespace app {

// Carries the ranking and leaderboard entries of Config over to the engine's ServiceConfig,
// cutting trailing slashes from both addresses and turning the board id from text into a number.
std::string trimmedUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string readServiceConfig(const Config& config, engine::ServiceConfig& out) {
    int boardId = 1;
    if (!config.leaderboardBoardId.empty()) {
        const std::string& t = config.leaderboardBoardId;
        // The end check refuses "12a", where the parse stops at the a with 12 already read. This
        // comes before the first write to out, so an error leaves out whole.
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), boardId);
        if (ec != std::errc() || p != t.data() + t.size()) return "config: 'leaderboardBoardId' must be a whole number";
    }
    out.rankingDatabaseUrl = trimmedUrl(config.rankingDatabaseUrl);
    out.rankingDatabaseSecret = config.rankingDatabaseSecret;
    out.leaderboardServiceUrl = trimmedUrl(config.leaderboardServiceUrl);
    out.leaderboardApiKey = config.leaderboardApiKey;
    out.leaderboardBoardId = boardId;
    return {};
}

}  // namespace app
