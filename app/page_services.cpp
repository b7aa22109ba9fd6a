// SPDX-License-Identifier: MIT
// Where the ranking lives for the game in a browser page. A page cannot run a service
// of its own, so a service without a URL in the page's configuration is the one at the
// page's own address: zamborel-server --web serves the page, the ranking database and
// the leaderboard together, and hands the page the keys it needs in its configuration.
// With hosted URLs in the configuration the page talks to those instead.

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/service_config.h"
#include "app/services.h"

// clang-format off
EM_JS(char*, zb_page_origin, (), {
    const bytes = new TextEncoder().encode(location.origin);
    const at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    return at;
});
EM_JS(char*, zb_page_address, (), {
    const bytes = new TextEncoder().encode(location.origin + location.pathname);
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

std::string pageAddress() {
    char* address = zb_page_address();
    std::string out = address ? address : "";
    std::free(address);
    return out;
}

LocalServices::LocalServices() = default;

LocalServices::~LocalServices() = default;

int LocalServices::port() const { return -1; }

std::string LocalServices::setUp(const Config& config, const std::string&, engine::ServiceConfig& out,
                                 std::string& warning) {
    warning.clear();
    if (std::string error = readServiceConfig(config, out); !error.empty()) return error;
    char* origin = zb_page_origin();
    const std::string page = trimmedUrl(origin ? origin : "");
    std::free(origin);
    if (out.rankingDatabaseUrl.empty()) out.rankingDatabaseUrl = page;
    if (out.leaderboardServiceUrl.empty()) out.leaderboardServiceUrl = page;
    return {};
}

}  // namespace app
