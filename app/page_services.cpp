// SPDX-License-Identifier: MIT
// Where the ranking lives for the game in a browser page. A page cannot run a service
// of its own, so a service without a URL in the page's configuration is the one at the
// page's own address: zamborel-server --web serves the page, the ranking database and
// the leaderboard together, and hands the page the keys it needs in its configuration.
// With hosted URLs in the configuration the page talks to those instead.

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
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

void LocalServices::attach(engine::Engine& engine) {
    if (pageOrigin_.empty()) return;
    // The page's server hands the page its keys in its configuration; one that started
    // again with other keys says so with a 401, and the configuration is asked for anew.
    engine::Engine* e = &engine;
    const std::string url = pageOrigin_ + "/config.json";
    engine.database().setSecretSource([e, url](std::function<void(const std::string&)> done) {
        e->http().send(engine::httpGet(url), [e, done](const engine::HttpAnswer& a) {
            std::string secret;
            if (a.ok() && a.status == 200) {
                const nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
                auto text = [&j](const char* key) -> std::string {
                    if (!j.is_object()) return {};
                    auto it = j.find(key);
                    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
                };
                secret = text("rankingDatabaseSecret");
                if (!secret.empty()) e->services().rankingDatabaseSecret = secret;
                if (std::string key = text("leaderboardApiKey"); !key.empty()) e->services().leaderboardApiKey = key;
            }
            if (secret.empty()) e->log().warning("ranking: the page's server gave no new key; the ranking refuses this page");
            else e->log().info("ranking: the page's server gave it a new key");
            done(secret);
        });
    });
}

std::string LocalServices::setUp(const Config& config, const std::string&, engine::ServiceConfig& out,
                                 std::string& warning) {
    warning.clear();
    if (std::string error = readServiceConfig(config, out); !error.empty()) return error;
    char* origin = zb_page_origin();
    const std::string page = trimmedUrl(origin ? origin : "");
    std::free(origin);
    if (out.rankingDatabaseUrl.empty()) out.rankingDatabaseUrl = page;
    if (out.leaderboardServiceUrl.empty()) out.leaderboardServiceUrl = page;
    if (out.rankingDatabaseUrl == page) pageOrigin_ = page;
    return {};
}

}  // namespace app
