// Where the ranking lives for the game in a browser page. A page cannot run a service
// of its own, so a service without a URL in the page's configuration is the one at the
// page's own address: zamborel-server --web serves the page, the ranking database and
// the leaderboard together, and hands the page the keys it needs in its configuration.
// With hosted URLs in the configuration the page talks to those instead.

#include <emscripten.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/services.h"

// clang-format off
EM_JS(char*, zb_page_origin, (), {
    const bytes = new TextEncoder().encode(location.origin);
    const at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    return at;
});
// clang-format on

namespace server {
// No service runs in a page; the member that would hold one stays empty.
class Service {};
}  // namespace server

namespace app {

LocalServices::LocalServices() = default;

LocalServices::~LocalServices() = default;

int LocalServices::port() const { return -1; }

std::string LocalServices::setUp(const Config& config, const std::string&, engine::ServiceConfig& out,
                                 std::string& warning) {
    warning.clear();
    auto trimmed = [](std::string url) {
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    };
    int boardId = 1;
    if (!config.leaderboardBoardId.empty()) {
        const std::string& t = config.leaderboardBoardId;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), boardId);
        if (ec != std::errc() || p != t.data() + t.size()) return "config: 'leaderboardBoardId' must be a whole number";
    }
    char* origin = zb_page_origin();
    const std::string page = origin ? origin : "";
    std::free(origin);
    out.rankingDatabaseUrl = trimmed(config.rankingDatabaseUrl.empty() ? page : config.rankingDatabaseUrl);
    out.rankingDatabaseSecret = config.rankingDatabaseSecret;
    out.leaderboardServiceUrl = trimmed(config.leaderboardServiceUrl.empty() ? page : config.leaderboardServiceUrl);
    out.leaderboardApiKey = config.leaderboardApiKey;
    out.leaderboardBoardId = boardId;
    return {};
}

}  // namespace app
