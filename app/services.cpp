#include "app/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "app/app.h"
#include "server/service.h"

namespace app {

namespace fs = std::filesystem;

std::string randomSecret() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;  // the system's random source, not a seeded engine
    std::uniform_int_distribution<int> pick(0, 61);
    std::string s(40, 'A');
    for (char& c : s) c = kChars[pick(device)];
    return s;
}

namespace {

// Written whole under a temporary name, owner-only from its creation, then renamed.
bool writePrivate(const fs::path& file, const std::string& text) {
    fs::path temp = file;
    temp += ".tmp";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

LocalSecrets loadOrMakeSecrets(const std::string& file, std::string& error, std::string& warning) {
    error.clear();
    LocalSecrets s;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
            ::chmod(file.c_str(), 0600);
            warning = file + ": was readable by others; now by its owner only";
        }
        std::ifstream in(file);
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_object() && j.value("secret", "").size() >= 20 && j.value("apiKey", "").size() >= 20) {
            s.secret = j["secret"];
            s.apiKey = j["apiKey"];
            return s;
        }
        // Never echoed: the broken file may hold a secret.
        error = file + ": not a ranking service key file; move it away to have a new one made";
        return {};
    }
    s.secret = randomSecret();
    s.apiKey = randomSecret();
    nlohmann::json j = {{"secret", s.secret}, {"apiKey", s.apiKey}};
    if (!writePrivate(file, j.dump(2) + "\n")) {
        warning = file + ": cannot be written; the local ranking keeps its keys for this run only";
    }
    return s;
}

LocalServices::LocalServices() = default;

LocalServices::~LocalServices() = default;

int LocalServices::port() const { return service_ ? service_->port() : -1; }

std::string LocalServices::setUp(const Config& config, const std::string& dataDir, engine::ServiceConfig& out,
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
    out.rankingDatabaseUrl = trimmed(config.rankingDatabaseUrl);
    out.rankingDatabaseSecret = config.rankingDatabaseSecret;
    out.leaderboardServiceUrl = trimmed(config.leaderboardServiceUrl);
    out.leaderboardApiKey = config.leaderboardApiKey;
    out.leaderboardBoardId = boardId;
    if (!out.rankingDatabaseUrl.empty() && !out.leaderboardServiceUrl.empty()) return {};

    server::ServiceOptions o;
    o.threads = 2;
    o.boardId = boardId;
    LocalSecrets secrets;
    if (dataDir.empty()) {
        secrets = {randomSecret(), randomSecret()};
    } else {
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        std::string error;
        secrets = loadOrMakeSecrets((fs::path(dataDir) / "ranking-service.json").string(), error, warning);
        if (!error.empty()) return error;
        o.databaseFile = (fs::path(dataDir) / "ranking.sqlite3").string();
    }
    o.secret = secrets.secret;
    o.apiKey = secrets.apiKey;
    try {
        service_ = std::make_unique<server::Service>(o);
    } catch (const server::StoreError& e) {
        warning += (warning.empty() ? "" : "; ") + std::string("local ranking service: ") + e.what();
        return {};
    }
    if (service_->start("127.0.0.1", 0) < 0) {
        warning += (warning.empty() ? "" : "; ") + std::string("local ranking service: cannot listen on 127.0.0.1");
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
