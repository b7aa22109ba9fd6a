// SPDX-License-Identifier: MIT
// The only translation unit of the service that includes cpp-httplib.
#include "server/service.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "engine/url.h"

namespace server {

using nlohmann::json;
using nlohmann::ordered_json;

bool sameSecret(std::string_view given, std::string_view expected) {
    if (expected.empty()) return false;
    unsigned diff = given.size() == expected.size() ? 0u : 1u;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(expected[i % expected.size()]);
    return diff == 0;
}

namespace {

// {"error" : "..."}, the shape the database's own errors have.
Reply error(int status, std::string_view message) {
    return {status, "{\"error\" : " + json(message).dump() + "}"};
}

// name=value pairs of a query or a form body; the first of each name wins.
std::map<std::string, std::string, std::less<>> parseFields(std::string_view text) {
    std::map<std::string, std::string, std::less<>> out;
    while (!text.empty()) {
        std::size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        std::size_t eq = pair.find('=');
        std::string name, value;
        if (engine::percentDecode(pair.substr(0, eq), name, true) &&
            (eq == std::string_view::npos || engine::percentDecode(pair.substr(eq + 1), value, true)))
            out.emplace(std::move(name), std::move(value));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

ordered_json status(int code, std::string_view msg) {
    ordered_json j;
    j["status"]["code"] = code;
    j["status"]["msg"] = msg;
    return j;
}

Reply answer(const ordered_json& j) { return {200, j.dump()}; }

// A user name: 1 to 128 bytes of UTF-8 text without control characters.
bool validName(std::string_view name) { return validText(name, 128); }

std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// A score as the client's number format writes it ("11110", "12.5", "1.111E+07"),
// rounded to a whole number in 32 bits.
std::optional<int> parseScore(std::string_view s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    v = std::round(v);
    if (v < -2147483648.0 || v > 2147483647.0) return std::nullopt;
    return static_cast<int>(v);
}

constexpr std::size_t kMaxRanking = 1000;

}  // namespace

struct Service::Server {
    httplib::Server http;
};

Service::Service(ServiceOptions options, Logger log)
    : options_(std::move(options)), log_(std::move(log)), store_(options_.databaseFile) {
    if (!options_.webFolder.empty()) site_ = std::make_unique<StaticSite>(options_.webFolder);
}

Service::~Service() { stop(); }

int Service::start(const std::string& host, int port) {
    stop();
    server_ = std::make_unique<Server>();
    httplib::Server& http = server_->http;
    const int threads = options_.threads < 1 ? 1 : options_.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(options_.maxBodyBytes);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // One request per connection: requests are rare, and an idle kept-alive connection
    // would hold stop() up until it timed out.
    http.set_keep_alive_max_count(1);
    auto route = [this](const httplib::Request& req, httplib::Response& res) {
        // The page's files first (GET and HEAD only); every other path is the ranking's.
        if (site_ && (req.method == "GET" || req.method == "HEAD")) {
            std::optional<SiteFile> file;
            try {
                file = site_->find(req.target, req.get_header_value("Accept-Encoding"),
                                   req.get_header_value("If-None-Match"));
            } catch (const std::exception&) {
                file.reset();
            }
            if (!file) {
                if (auto config = pageConfig(req.method, req.target)) {
                    res.set_header("Cache-Control", "no-store");
                    res.set_content(config->body, config->contentType.c_str());
                    if (log_) log_(req.method + " /config.json 200");
                    return;
                }
            }
            if (file) {
                res.status = file->status;
                res.set_header("ETag", file->etag);
                // Always asked again; the tag makes that a few bytes when nothing changed.
                res.set_header("Cache-Control", "no-cache");
                res.set_header("X-Content-Type-Options", "nosniff");
                if (!file->contentEncoding.empty()) {
                    res.set_header("Content-Encoding", file->contentEncoding);
                    res.set_header("Vary", "Accept-Encoding");
                }
                if (file->status == 200) res.set_content(std::move(file->body), file->contentType.c_str());
                if (log_) log_(req.method + " " + engine::redactUrl(req.target) + " " + std::to_string(res.status));
                return;
            }
        }
        Reply r;
        try {
            r = handle(req.method, req.target, req.get_header_value("Content-Type"), req.body);
        } catch (const std::exception&) {
            r = error(500, "Internal error");
        }
        res.status = r.status;
        res.set_content(r.body, r.contentType.c_str());
        if (log_) {
            std::string target = engine::redactUrl(req.target);
            log_(req.method + " " + target + " " + std::to_string(r.status));
        }
    };
    http.Get(".*", route);
    http.Post(".*", route);
    http.Put(".*", route);
    http.Patch(".*", route);
    http.Delete(".*", route);
    int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        return -1;
    }
    port_ = bound;
    thread_ = std::thread([this] { server_->http.listen_after_bind(); });
    // A stop() before the thread is listening would be missed, and the thread would wait
    // in accept() for ever: return only once it listens.
    for (int i = 0; i < 5000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void Service::stop() {
    if (!server_) return;
    server_->http.stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    port_ = -1;
}

Reply Service::handle(std::string_view method, std::string_view target, std::string_view contentType,
                      std::string_view body) {
    std::string_view path = target, query;
    if (std::size_t q = target.find('?'); q != std::string_view::npos) {
        path = target.substr(0, q);
        query = target.substr(q + 1);
    }
    if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    constexpr std::string_view kBoards = "/api/v1/leaderboards/";
    if (path.starts_with(kBoards)) {
        if (method != "POST") return error(405, "Method not allowed");
        return leaderboard(path.substr(kBoards.size()), contentType, body);
    }
    return database(method, path, query, body);
}

bool Service::secretAccepted(std::string_view given) const {
    // Both compared, whatever the first gives: the time says nothing of which matched.
    const bool operatorKey = sameSecret(given, options_.secret);
    const bool pageKey = sameSecret(given, options_.pageSecret);
    return operatorKey || pageKey;
}

bool Service::apiKeyAccepted(std::string_view given) const {
    const bool operatorKey = sameSecret(given, options_.apiKey);
    const bool pageKey = sameSecret(given, options_.pageApiKey);
    return operatorKey || pageKey;
}

std::optional<Reply> Service::pageConfig(std::string_view method, std::string_view target) const {
    if (!site_ || (method != "GET" && method != "HEAD")) return std::nullopt;
    if (target.substr(0, target.find_first_of("?#")) != "/config.json") return std::nullopt;
    ordered_json j = ordered_json::object();
    if (!options_.pageSecret.empty()) j["rankingDatabaseSecret"] = options_.pageSecret;
    if (!options_.pageApiKey.empty()) j["leaderboardApiKey"] = options_.pageApiKey;
    j["leaderboardBoardId"] = std::to_string(options_.boardId);
    return Reply{200, j.dump(2) + "\n"};
}

Reply Service::database(std::string_view method, std::string_view path, std::string_view query,
                        std::string_view body) {
    auto params = parseFields(query);
    auto auth = params.find("auth");
    if (auth == params.end() || !secretAccepted(auth->second)) return error(401, "Permission denied");
    if (method != "GET" && method != "POST") return error(405, "Method not allowed");

    constexpr std::string_view kSuffix = ".json";
    if (!path.ends_with(kSuffix)) return error(404, "Not found: a database address ends in .json");
    path.remove_suffix(kSuffix.size());
    std::vector<std::string> segments;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view raw = path.substr(0, slash);
        if (!raw.empty()) {
            std::string key;
            if (!engine::percentDecode(raw, key) || !validKey(key))
                return error(400, "Invalid path: a key must be 1 to 768 bytes of text without . $ # [ ] / or "
                                  "control characters");
            segments.push_back(std::move(key));
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (segments.size() >= kMaxDepth) return error(400, "Invalid path: too deep");

    auto print = params.find("print");
    const bool pretty = print != params.end() && print->second == "pretty";
    auto dump = [pretty](const ordered_json& j) { return pretty ? j.dump(2) : j.dump(); };

    if (method == "GET") return {200, dump(store_.get(segments))};

    json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) return error(400, "Invalid data; couldn't parse JSON object, array, or value.");
    if (std::string why = checkValue(value, segments.size() + 1); !why.empty()) return error(400, why);
    ordered_json out;
    out["name"] = store_.push(segments, value);
    return {200, dump(out)};
}

Reply Service::leaderboard(std::string_view action, std::string_view contentType, std::string_view body) {
    if (action != "storescore" && action != "getallscores" && action != "changeusername")
        return error(404, "Not found");
    if (!contentType.starts_with("application/x-www-form-urlencoded"))
        return answer(status(-1, "Expected a form post (application/x-www-form-urlencoded)"));
    auto fields = parseFields(body);
    auto field = [&](std::string_view name) -> std::optional<std::string> {
        auto it = fields.find(name);
        if (it == fields.end()) return std::nullopt;
        return it->second;
    };
    auto key = field("api_key");
    if (!key || !apiKeyAccepted(*key)) return answer(status(-2, "Invalid API key"));
    auto board = field("board_id");
    std::optional<int> boardId = board ? parseInt(*board) : std::nullopt;
    if (!boardId) return answer(status(-1, "Missing or invalid board_id"));
    if (*boardId != options_.boardId) return answer(status(-11, "Leaderboard not found"));

    auto withRanking = [&](ordered_json j) {
        ordered_json list = ordered_json::array();
        for (auto& e : store_.scores(*boardId, kMaxRanking)) list.push_back({{"score", e.score}, {"name", e.name}});
        j["ranking"] = std::move(list);
        return answer(j);
    };

    if (action == "storescore") {
        auto user = field("username");
        auto scoreText = field("score");
        std::optional<int> score = scoreText ? parseScore(*scoreText) : std::nullopt;
        if (!user || !validName(*user)) return answer(status(-1, "Missing or invalid username"));
        if (!score) return answer(status(-1, "Missing or invalid score"));
        store_.storeScore(*boardId, *user, *score);
        return answer(status(0, "Score stored"));
    }
    if (action == "getallscores") return withRanking(status(0, "OK"));

    auto newName = field("new_name");
    auto oldName = field("old_name");
    if (!newName || !validName(*newName)) return answer(status(-1, "Missing or invalid new_name"));
    if (!oldName || !validName(*oldName)) return answer(status(-1, "Missing or invalid old_name"));
    switch (store_.rename(*boardId, *oldName, *newName)) {
        case RenameOutcome::UserNotFound: return answer(status(-12, "User not found"));
        case RenameOutcome::NameTaken: return answer(status(-13, "Username already taken"));
        case RenameOutcome::Renamed: break;
    }
    return withRanking(status(0, "Username changed"));
}

}  // namespace server
