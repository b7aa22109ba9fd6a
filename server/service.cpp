// SPDX-License-Identifier: MIT
#include "server/service.h"

#include <zlib.h>

#include <algorithm>

#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "engine/push_key.h"
#include "engine/url.h"

namespace server {

using nlohmann::json;
using nlohmann::ordered_json;

// Compares without leaving at the first difference, so the time follows the length of `given` and
// not how much of it is right. The differing bits gather in `diff`, which starts at 1 when the
// lengths differ: "abcabc" against "abc" matches byte for byte through the wrapped index, yet is
// refused. An empty `expected` is refused first, since a key that is not set must match nothing
// and the modulo would divide by zero.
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
    // std::less<> lets find() take a string_view without building a string for each lookup.
    std::map<std::string, std::string, std::less<>> out;
    while (!text.empty()) {
        std::size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        std::size_t eq = pair.find('=');
        std::string name, value;
        // A pair that does not decode is left out and the rest still count. A name without '='
        // gets an empty value, and emplace keeps what is already there: "a=1&a=2&b" gives a="1"
        // and b="".
        if (engine::percentDecode(pair.substr(0, eq), name, true) &&
            (eq == std::string_view::npos || engine::percentDecode(pair.substr(eq + 1), value, true)))
            out.emplace(std::move(name), std::move(value));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

// The ordered type writes the fields as they were added: {"status":{"code":0,"msg":"OK"}}.
ordered_json status(int code, std::string_view msg) {
    ordered_json j;
    j["status"]["code"] = code;
    j["status"]["msg"] = msg;
    return j;
}

// Leaderboard results go out as HTTP 200 even when they are refusals: the client reads the outcome
// from status.code.
Reply answer(const ordered_json& j) { return {200, j.dump()}; }

std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    // from_chars takes neither leading spaces nor a plus sign, and the end pointer must reach the
    // end of the text: "12x", " 5" and "+5" are refused, as is 2147483648, which does not fit an
    // int.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// A score as a client's number format writes it: the digits alone, or (as older
// clients of the service wrote a whole number) "1e+05". A whole number from 0 to
// 2^31 - 1, as a ranking record's score; anything else is no score.
std::optional<int> parseScore(std::string_view s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars also reads "inf" and "nan" as doubles, hence the isfinite test.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    // The range is checked before the cast, because converting a double outside int's range is
    // undefined. "1e+05" gives 100000, while "1.5" and "-1" give nothing.
    if (v != std::trunc(v) || v < 0.0 || v > 2147483647.0) return std::nullopt;
    return static_cast<int>(v);
}

// The longest map name a record may go under: map names are the game's scene names.
constexpr std::size_t kMaxMapBytes = 64;

// The 429 also makes respond() add a Retry-After of 60 seconds.
Reply tooMany() { return error(429, "Too many records from this address: try again in a minute"); }

}  // namespace

// New records per client address over the last minute. Forgets an address once a
// minute has passed without one, so its size follows the clients of the last minute.
class Service::Quota {
public:
    explicit Quota(int perMinute) : perMinute_(perMinute) {}
    // Whether `client` may store one more now; if so it is counted at once, so two
    // requests at the same moment cannot both take the last place.
    bool take(std::string_view client) {
        // A limit of 0 or less turns the quota off, and a request without a client address is not
        // counted.
        if (perMinute_ <= 0 || client.empty()) return true;
        std::lock_guard lock(mutex_);
        const double now = clock();
        sweep(now);
        auto it = stored_.find(client);
        if (it == stored_.end()) it = stored_.emplace(std::string(client), std::deque<double>()).first;
        drop(it->second, now);
        // A refused attempt is not recorded, so trying again does not lengthen the wait. With a
        // limit of 2 and records at 0 s and 30 s, one at 59 s is refused; at 60 s the first has
        // dropped out and there is room.
        if (it->second.size() >= static_cast<std::size_t>(perMinute_)) return false;
        it->second.push_back(now);
        return true;
    }

private:
    // The steady clock does not jump when the system time is set, which would otherwise empty or
    // freeze the quotas.
    static double clock() {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    // Looking at the front is enough: take() reads the clock and appends under the same lock, so
    // the times stand in ascending order.
    static void drop(std::deque<double>& times, double now) {
        while (!times.empty() && now - times.front() >= 60.0) times.pop_front();
    }
    void sweep(double now) {
        // The walk over every address is done at most once a minute, not for each record. take()
        // drops the old times of its own client itself, so a late sweep costs memory but never
        // changes an answer.
        if (now - lastSweep_ < 60.0) return;
        lastSweep_ = now;
        for (auto it = stored_.begin(); it != stored_.end();) {
            drop(it->second, now);
            // erase returns the next element; stepping on from the erased iterator would be
            // undefined.
            it = it->second.empty() ? stored_.erase(it) : std::next(it);
        }
    }
    int perMinute_;
    // Guards stored_ and lastSweep_, which the workers share; perMinute_ is not changed after
    // construction.
    std::mutex mutex_;
    std::map<std::string, std::deque<double>, std::less<>> stored_;
    double lastSweep_ = 0.0;
};

namespace {

}  // namespace

// Holds the HTTP server for one run: start() makes a new one and stop() destroys it.
struct Service::Server {
    explicit Server(HttpServerOptions o, HttpServer::Handler h) : http(std::move(o), std::move(h)) {}
    HttpServer http;
};

namespace {

// gzip of a text answer; empty when it cannot be made.
std::string gzip(std::string_view text) {
    z_stream z{};
    // 15 is the largest window and the added 16 asks zlib for a gzip header and trailer instead of
    // its own format.
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound is the most the packed text can take, so the single deflate call with Z_FINISH
    // below has room to end the stream and no loop is needed.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Anything but a finished stream is given up as an empty string, and respond() then sends the
    // text unpacked.
    return rc == Z_STREAM_END ? out : std::string();
}

// Text worth packing: below about a packet it only costs time.
constexpr std::size_t kPackFrom = 860;

}  // namespace

// Gives the address the record quota is counted under. X-Forwarded-For is heeded only when the
// connection comes from a listed proxy, compared as exact text, since any client can send that
// header.
std::string Service::clientOf(const HttpServerRequest& req) const {
    // Behind a proxy of the operator's, every connection is the proxy's: the client is
    // the last address it put in X-Forwarded-For (earlier ones are the client's own say).
    const bool proxied = std::find(options_.trustedProxies.begin(), options_.trustedProxies.end(), req.peer) !=
                         options_.trustedProxies.end();
    std::string_view forwarded = req.header("x-forwarded-for");
    if (!proxied || forwarded.empty()) return req.peer;
    // Without a comma the whole value is taken. From "a, b" this leaves " b", and the loops below
    // trim it to "b".
    std::string_view last = forwarded.substr(forwarded.rfind(',') == std::string_view::npos ? 0 : forwarded.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    // A value that ends in a comma or holds only spaces names nobody, so the count falls back to
    // the proxy's own address.
    return last.empty() ? req.peer : std::string(last);
}

// Runs on several workers at once. A request is tried as a file of the page, then as the page's
// config, and last as a ranking request through handle(). HEAD is treated as GET throughout, with
// `bodyless` keeping the body's bytes from being sent, so its headers match those of the GET.
HttpServerResponse Service::respond(const HttpServerRequest& req) {
    HttpServerResponse res;
    const bool head = req.method == "HEAD";
    const std::string method = head ? std::string("GET") : req.method;
    res.bodyless = head;
    // The database's secret travels in the query as auth=..., so the target passes through
    // redactUrl before it reaches the log.
    auto logLine = [&](int status) {
        if (log_) log_(req.method + " " + engine::redactUrl(req.target) + " " + std::to_string(status));
    };
    // The page's files first (GET and HEAD only); every other path is the ranking's.
    if (site_ && method == "GET") {
        std::optional<SiteFile> file;
        // A failure while looking up a file counts as no file, and the request goes on to the
        // config and the ranking.
        try {
            file = site_->find(req.target, req.header("accept-encoding"), req.header("if-none-match"));
        } catch (const std::exception&) {
            file.reset();
        }
        // Asked only when the folder has no file for the target, so a config.json of the
        // operator's own in that folder is the one served.
        if (!file) {
            if (auto config = pageConfig(method, req.target)) {
                res.headers.emplace_back("Content-Type", config->contentType);
                // The body holds the page's keys, so no cache may keep it.
                res.headers.emplace_back("Cache-Control", "no-store");
                res.body = std::move(config->body);
                logLine(200);
                return res;
            }
        }
        if (file) {
            res.status = file->status;
            // Must stay the first header added: the packing below changes the tag through
            // headers[0].
            res.headers.emplace_back("ETag", file->etag);
            // Always asked again; the tag makes that a few bytes when nothing changed.
            res.headers.emplace_back("Cache-Control", "no-cache");
            res.headers.emplace_back("X-Content-Type-Options", "nosniff");
            // Any other status, such as a 304, goes out with the tag but without type or body.
            if (file->status == 200) {
                res.headers.emplace_back("Content-Type", file->contentType);
                res.body = std::move(file->body);
                if (file->contentEncoding.empty() && StaticSite::compressedOnTheWay(file->contentType) &&
                    StaticSite::takesGzip(req.header("accept-encoding")) && res.body.size() >= kPackFrom) {
                    // The suffix goes in before the tag's closing quote: "abc" becomes "abc-gz".
                    // When packing fails, body, tag and encoding all stay as they were.
                    if (std::string packed = gzip(res.body); !packed.empty()) {
                        res.body = std::move(packed);
                        file->contentEncoding = "gzip";
                        // Another representation, another tag.
                        res.headers[0].second.insert(res.headers[0].second.size() - 1, "-gz");
                    }
                }
            }
            if (!file->contentEncoding.empty()) res.headers.emplace_back("Content-Encoding", file->contentEncoding);
            // Sent for the unpacked form too: a cache that stored it must know that another
            // Accept-Encoding may get other bytes.
            if (!file->contentEncoding.empty() || StaticSite::compressedOnTheWay(file->contentType))
                res.headers.emplace_back("Vary", "Accept-Encoding");
            logLine(res.status);
            return res;
        }
    }
    Reply r;
    // An exception from the store or the JSON library becomes a 500 here, without its message, and
    // does not reach the worker that runs the handler.
    try {
        r = handle(method, req.target, req.header("content-type"), req.body, clientOf(req));
    } catch (const std::exception&) {
        r = error(500, "Internal error");
    }
    res.status = r.status;
    res.headers.emplace_back("Content-Type", r.contentType);
    // 60 seconds is the window of Quota, after which the records counted now have dropped out.
    if (r.status == 429) res.headers.emplace_back("Retry-After", "60");
    res.body = std::move(r.body);
    logLine(r.status);
    return res;
}

// store_ and quota_ are built from options_, not from the parameter, which has been moved from by
// then; options_ must therefore be declared ahead of them in the class. Opening the web folder may
// throw, which leaves no service behind.
Service::Service(ServiceOptions options, Logger log)
    : options_(std::move(options)),
      log_(std::move(log)),
      store_(options_.databaseFile),
      quota_(std::make_unique<Quota>(options_.recordsPerMinute)) {
    if (!options_.webFolder.empty()) site_ = std::make_unique<StaticSite>(options_.webFolder);
    // Brought to at least 1 before the trim below, which deletes records down to this number.
    if (options_.keepBest < 1) options_.keepBest = 1;
    // A node that grew before there was a cap is brought down to it at once, so every
    // player's ranking reads again.
    if (const std::size_t removed = store_.trimRankings(options_.keepBest); removed > 0 && log_)
        log_("ranking: " + std::to_string(removed) + " records past the best " + std::to_string(options_.keepBest) +
             " of their map removed");
}

// The workers call respond() on this object, so they have to be finished before its members go.
Service::~Service() { stop(); }

// Can be called again: a server that is running is stopped first. The service's own thread count
// and body limit replace those in options_.http, whose other limits apply as given.
int Service::start(const std::string& host, int port) {
    stop();
    HttpServerOptions o = options_.http;
    o.workers = options_.threads < 1 ? 1 : options_.threads;
    o.maxBodyBytes = options_.maxBodyBytes;
    // The handler keeps `this`, so the service must stay where it is in memory while the server
    // runs.
    server_ = std::make_unique<Server>(o, [this](const HttpServerRequest& req) { return respond(req); });
    std::string why;
    const int bound = server_->http.start(host, port, &why);
    if (bound <= 0) {
        server_.reset();
        return -1;
    }
    port_ = bound;
    return port_;
}

// May be called more than once. HttpServer::stop waits for its threads, and only then is the
// server freed.
void Service::stop() {
    if (!server_) return;
    server_->http.stop();
    server_.reset();
    port_ = -1;
}

// Takes a request apart and picks the service that answers it. The path, the query and the action
// are views into `target`, valid only as long as the caller keeps that text.
Reply Service::handle(std::string_view method, std::string_view target, std::string_view contentType,
                      std::string_view body, std::string_view client) {
    std::string_view path = target, query;
    if (std::size_t q = target.find('?'); q != std::string_view::npos) {
        path = target.substr(0, q);
        query = target.substr(q + 1);
    }
    // "/ranking/m.json?auth=k#top" is read as path "/ranking/m.json" and query "auth=k"; left in,
    // the fragment would become part of the last value.
    if (std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    constexpr std::string_view kBoards = "/api/v1/leaderboards/";
    if (path.starts_with(kBoards)) {
        if (method != "POST") return error(405, "Method not allowed");
        // The rest of the path is the action: "/api/v1/leaderboards/storescore" passes on
        // "storescore".
        return leaderboard(path.substr(kBoards.size()), contentType, body, client);
    }
    return database(method, path, query, body, client);
}

bool Service::secretAccepted(std::string_view given) const {
    // Both compared, whatever the first gives: the time says nothing of which matched.
    const bool operatorKey = sameSecret(given, options_.secret);
    // Without --web this key is empty and sameSecret refuses it, so no case of its own is needed
    // here.
    const bool pageKey = sameSecret(given, options_.pageSecret);
    return operatorKey || pageKey;
}

// Works as secretAccepted does, for the leaderboard's key: either the operator's or the page's
// will do, and both are compared each time.
bool Service::apiKeyAccepted(std::string_view given) const {
    const bool operatorKey = sameSecret(given, options_.apiKey);
    const bool pageKey = sameSecret(given, options_.pageApiKey);
    return operatorKey || pageKey;
}

// Builds the page's /config.json from the options. Nothing returned means the request is not for
// it and the caller goes on.
std::optional<Reply> Service::pageConfig(std::string_view method, std::string_view target) const {
    if (!site_ || (method != "GET" && method != "HEAD")) return std::nullopt;
    // The query and fragment are ignored: "/config.json?v=2" matches too.
    if (target.substr(0, target.find_first_of("?#")) != "/config.json") return std::nullopt;
    ordered_json j = ordered_json::object();
    // Only the page's own keys are written here, never the operator's; one that is empty is left
    // out.
    if (!options_.pageSecret.empty()) j["rankingDatabaseSecret"] = options_.pageSecret;
    if (!options_.pageApiKey.empty()) j["leaderboardApiKey"] = options_.pageApiKey;
    j["leaderboardBoardId"] = std::to_string(options_.boardId);
    return Reply{200, j.dump(2) + "\n"};
}

Reply Service::database(std::string_view method, std::string_view path, std::string_view query,
                        std::string_view body, std::string_view client) {
    auto params = parseFields(query);
    auto auth = params.find("auth");
    // Checked before the method and the path, so a request without the secret gets the same 401
    // whatever it asks for.
    if (auth == params.end() || !secretAccepted(auth->second)) return error(401, "Permission denied");
    if (method != "GET" && method != "POST" && method != "PUT") return error(405, "Method not allowed");

    constexpr std::string_view kSuffix = ".json";
    if (!path.ends_with(kSuffix)) return error(404, "Not found: a database address ends in .json");
    path.remove_suffix(kSuffix.size());
    std::vector<std::string> segments;
    // Empty segments are skipped, so "/ranking//Map%20A" gives "ranking" and "Map A". The split
    // comes before the decoding: an escaped slash stays inside its key and does not start a new
    // segment.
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
    if (method == "GET") return {200, pretty ? store_.get(segments).dump(2) : store_.get(segments).dump()};
    return writeRecord(method, segments, body, client, pretty);
}

Reply Service::writeRecord(std::string_view method, const std::vector<std::string>& segments, std::string_view body,
                           std::string_view client, bool pretty) {
    // PUT names map and key, three segments in all; POST names the map and has its key made by the
    // store. The count is tested first, which is what makes it right to index `segments` in the
    // tests after it.
    const bool put = method == "PUT";
    const bool where = segments.size() == (put ? 3u : 2u) && segments[0] == "ranking" &&
                       segments[1].size() <= kMaxMapBytes && (!put || engine::PushKeys::wellFormed(segments[2]));
    if (!where)
        return error(400, "Invalid path: only ranking records are written, by PUT to /ranking/<map>/<key>.json (a "
                          "20-character push key) or by POST to /ranking/<map>.json; a map name is at most 64 bytes");
    // Parsed without exceptions: bad text gives a discarded value and a 400, where a throw would
    // end as a 500.
    const json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) return error(400, "Invalid data; couldn't parse JSON object, array, or value.");
    std::string why;
    const std::optional<RankingRecord> record = readRankingRecord(value, why);
    if (!record) return error(400, why);
    // (A step that proves a record before it is stored belongs here.)
    auto dump = [pretty](const ordered_json& j) { return pretty ? j.dump(2) : j.dump(); };
    if (!put) {
        // Each POST makes a new record, so it is counted right away, but after the checks above: a
        // malformed one uses up no place.
        if (!quota_->take(client)) return tooMany();
        const std::string key = store_.pushRecord(segments[1], *record, options_.keepBest);
        ordered_json out;
        // Here "name" is the new record's key, while the answer to a PUT below has the player's
        // name under it.
        out["name"] = key;
        return {200, dump(out)};
    }
    // Counted only when it is a new record: a client's retry of one stored is not.
    switch (store_.putRecord(segments[1], segments[2], *record, options_.keepBest,
                             [&] { return quota_->take(client); })) {
        case PutOutcome::Stored: break;
        // The same answer as for a first write, so a client that lost the reply can send its PUT
        // again and see it succeed.
        case PutOutcome::AlreadyThere: break;
        case PutOutcome::Taken: return error(403, "Permission denied: a record is written once");
        case PutOutcome::NotNow: return tooMany();
    }
    // What the node holds now, as the database answers a write.
    ordered_json out;
    out["name"] = record->name;
    out["score"] = record->score;
    return {200, dump(out)};
}

// Checks the action, the content type, the key and the board in that order, then does one of three
// actions. An unknown action is an HTTP 404; refusals after that are HTTP 200 with a negative
// status.code.
Reply Service::leaderboard(std::string_view action, std::string_view contentType, std::string_view body,
                           std::string_view client) {
    if (action != "storescore" && action != "getallscores" && action != "changeusername")
        return error(404, "Not found");
    // Compared by its start, so parameters such as "; charset=UTF-8" may follow.
    if (!contentType.starts_with("application/x-www-form-urlencoded"))
        return answer(status(-1, "Expected a form post (application/x-www-form-urlencoded)"));
    auto fields = parseFields(body);
    // Keeps a field that is missing apart from one that is sent empty.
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

    // Reads the scores when it is called, so after a rename the list already shows the new name.
    auto withRanking = [&](ordered_json j) {
        ordered_json list = ordered_json::array();
        for (auto& e : store_.scores(*boardId, options_.keepBest))
            list.push_back({{"score", e.score}, {"name", e.name}});
        j["ranking"] = std::move(list);
        return answer(j);
    };

    if (action == "storescore") {
        auto user = field("username");
        auto scoreText = field("score");
        std::optional<int> score = scoreText ? parseScore(*scoreText) : std::nullopt;
        if (!user || !validName(*user))
            return answer(status(-1, "Missing or invalid username: 1 to 16 characters without control characters"));
        if (!score) return answer(status(-1, "Missing or invalid score: a whole number from 0 to 2147483647"));
        // Comes after the checks, so a bad name or score costs no place. The refusal is an HTTP
        // 200 with code -3, and so carries no Retry-After, unlike the 429 of the database.
        if (!quota_->take(client)) return answer(status(-3, "Too many scores from this address: try again in a minute"));
        store_.storeScore(*boardId, *user, *score, options_.keepBest);
        return answer(status(0, "Score stored"));
    }
    if (action == "getallscores") return withRanking(status(0, "OK"));

    // Only changeusername is left here, since the first test let three actions through and two
    // have returned.
    auto newName = field("new_name");
    auto oldName = field("old_name");
    if (!newName || !validName(*newName)) return answer(status(-1, "Missing or invalid new_name"));
    if (!oldName || !validName(*oldName)) return answer(status(-1, "Missing or invalid old_name"));
    // Only Renamed goes on to the ranking below; the other outcomes have codes of their own, so a
    // client can tell a missing user (-12) from a name in use (-13).
    switch (store_.rename(*boardId, *oldName, *newName)) {
        case RenameOutcome::UserNotFound: return answer(status(-12, "User not found"));
        case RenameOutcome::NameTaken: return answer(status(-13, "Username already taken"));
        case RenameOutcome::Renamed: break;
    }
    return withRanking(status(0, "Username changed"));
}

}  // namespace server
