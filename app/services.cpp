// SPDX-License-Identifier: MIT
#include "app/services.h"


#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/app.h"
#include "app/service_config.h"
#include "engine/file_io.h"
#include "engine/secret.h"
#include "server/keys.h"
#include "server/service.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Plain http:// to a host other than this machine: what travels, the secret in every
// request among it, can be read on the way.
bool plainToAnotherMachine(std::string_view url) {
    constexpr std::string_view kPlain = "http://";
    if (url.substr(0, kPlain.size()) != kPlain) return false;
    std::string_view authority = url.substr(kPlain.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.empty()) return false;
    std::string host(authority.front() == '[' ? authority.substr(0, authority.find(']') + 1)
                                               : authority.substr(0, authority.find(':')));
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !(host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0);
}

}  // namespace

LocalServices::LocalServices() = default;

LocalServices::~LocalServices() = default;

int LocalServices::port() const { return service_ ? service_->port() : -1; }

// The keys here are made once and kept in the data folder, or come from the config:
// a 401 is a refusal, and there is nowhere else to ask.
void LocalServices::attach(engine::Engine&) {}

std::string LocalServices::setUp(const Config& config, const std::string& dataDir, engine::ServiceConfig& out,
                                 std::string& warning) {
    warning.clear();
    if (std::string error = readServiceConfig(config, out); !error.empty()) return error;
    auto note = [&warning](const std::string& line) { warning += (warning.empty() ? "" : "; ") + line; };
    // Said, not refused: a test service on the local network is a fair use. The address
    // is not echoed, as it may hold a password.
    if (!out.rankingDatabaseSecret.empty() && plainToAnotherMachine(out.rankingDatabaseUrl))
        note("config: 'rankingDatabaseUrl' is plain http:// to another machine: the secret sent with every "
             "request can be read on the way; use https://");
    if (!out.leaderboardApiKey.empty() && plainToAnotherMachine(out.leaderboardServiceUrl))
        note("config: 'leaderboardServiceUrl' is plain http:// to another machine: the API key sent with every "
             "request can be read on the way; use https://");
    if (!out.rankingDatabaseUrl.empty() && !out.leaderboardServiceUrl.empty()) return {};

    server::ServiceOptions o;
    o.threads = 2;
    o.boardId = out.leaderboardBoardId;
    server::KeptKeys secrets;
    if (dataDir.empty()) {
        secrets = {engine::randomSecret(), engine::randomSecret()};
    } else {
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        std::string error;
        std::string keyWarning;
        secrets = server::loadOrMakeKeys((fs::path(dataDir) / "ranking-service.json").string(), error, keyWarning);
        if (!error.empty()) return error;
        if (!keyWarning.empty()) note(keyWarning);
        o.databaseFile = (fs::path(dataDir) / "ranking.sqlite3").string();
    }
    o.secret = secrets.secret;
    o.apiKey = secrets.apiKey;
    try {
        service_ = std::make_unique<server::Service>(o);
    } catch (const server::StoreError& e) {
        if (!e.damaged()) {
            // Cannot be opened (its permissions, say): it is left as it is.
            note(std::string("local ranking service: ") + e.what() + "; the ranking is off for this run");
            return {};
        }
        // Damaged: kept aside for whoever wants it, and a new one made, so the ranking
        // works again from this launch on.
        std::string why;
        const fs::path kept = engine::keepAside(o.databaseFile, why);
        if (kept.empty()) {
            note(std::string("local ranking service: ") + e.what() + "; it could not be kept aside (" + why +
                 "), so the ranking is off for this run");
            return {};
        }
        for (const char* side : {"-wal", "-shm"}) {
            std::error_code ec;
            const fs::path part = o.databaseFile + side;
            if (fs::exists(fs::symlink_status(part, ec))) {
                fs::path partKept = kept;
                partKept += side;
                fs::rename(part, partKept, ec);
                if (ec) fs::remove(part, ec);
            }
        }
        note(std::string("local ranking service: ") + e.what() + "; kept it aside as '" + kept.string() +
             "' and started a new one");
        try {
            service_ = std::make_unique<server::Service>(o);
        } catch (const server::StoreError& again) {
            note(std::string("local ranking service: ") + again.what() + "; the ranking is off for this run");
            return {};
        }
    }
    if (service_->start("127.0.0.1", 0) < 0) {
        note("local ranking service: cannot listen on 127.0.0.1");
        service_.reset();
        return {};
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(service_->port());
    if (out.rankingDatabaseUrl.empty()) {
        out.rankingDatabaseUrl = url;
        out.rankingDatabaseSecret = secrets.secret;
    }
    if (out.leaderboardServiceUrl.empty()) {
        out.leaderboardServiceUrl = url;
        out.leaderboardApiKey = secrets.apiKey;
    }
    return {};
}

}  // namespace app
