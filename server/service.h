// SPDX-License-Identifier: MIT
#pragma once
// The ranking service: the REST subset of the realtime database that the game's client
// speaks, and the hosted leaderboard's three form posts, over HTTP on its own threads.
//
// Database requests (every one must carry "auth=<secret>", else 401):
//   GET  /<path>.json or /<path>/.json     the node as JSON; null when there is none;
//                                          "print=pretty" indents it
//   PUT  /ranking/<map>/<key>.json         stores the body as that record, once: the
//                                          answer is the record the node holds; the
//                                          same record again is answered the same way
//                                          (a client's retry), another one is 403
//   POST /ranking/<map>.json               stores the body as a new record under a
//                                          20-character push key: {"name":"<key>"}
// Path segments are percent-decoded one by one, so an encoded "/" stays inside its
// segment; a segment holding . $ # [ ] / (or nothing, or control characters) is refused
// with 400. Only ranking records are written, and each is checked before it is stored:
// exactly {"name": 1 to 16 characters, "score": 0 to 2^31 - 1} (store.h), else 400. A
// map keeps its best `keepBest` records (the rest go as better ones come), and a
// client address stores at most `recordsPerMinute` new records a minute (429 after).
//
// Leaderboard requests, posts of URL-encoded form fields, answered with
// {"status":{"code":C,"msg":"..."}} (and "ranking", best first, on success of a fetch or
// a rename): /api/v1/leaderboards/storescore (api_key, score, username, board_id),
// /getallscores (api_key, board_id), /changeusername (api_key, board_id, new_name,
// old_name). Codes: 0 done, -1 a field missing or invalid (a user name is 1 to 16
// characters, a score a whole number from 0 to 2^31 - 1, as in a ranking record), -2
// wrong API key, -3 too many scores from one address (the same quota as the records),
// -11 no such board, -12 no such user, -13 the new name is taken. A board keeps its
// best `keepBest` scores.
//
// The secret and the API key are compared in constant time and never logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_server.h"
#include "server/static_site.h"
#include "server/store.h"

namespace server {

struct ServiceOptions {
    std::string databaseFile = ":memory:";
    std::string secret;  // empty: every database request is refused
    std::string apiKey;  // empty: every leaderboard request is refused
    int boardId = 1;
    // A record is a few dozen bytes and a form post not much more.
    std::size_t maxBodyBytes = 64 << 10;
    // Records kept per map of the ranking and per leaderboard board.
    std::size_t keepBest = 100;
    // New records (ranking records and leaderboard scores) per client address per
    // minute; 0: no limit.
    int recordsPerMinute = 10;
    // Workers that run the requests once they are read whole; slow clients never hold one.
    int threads = 8;
    // A folder of files served beside the ranking (the browser build's page), so the
    // page and the ranking share one address; empty: none. See static_site.h.
    std::string webFolder;
    // The page's own keys, accepted beside the two above. Every player of a page holds
    // the keys the page uses, so the page gets keys of its own, never the operator's:
    // with a web folder and no config.json in it, GET /config.json hands these to the
    // page (with the board id), and the page talks to this address.
    std::string pageSecret;
    std::string pageApiKey;
    // Addresses of the operator's own reverse proxies: a request from one of them is
    // counted against the client it names last in X-Forwarded-For.
    std::vector<std::string> trustedProxies;
    // Connections, deadlines and caps of the HTTP side (http_server.h); `threads` and
    // `maxBodyBytes` above win over the ones given here.
    HttpServerOptions http;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
};

// Equal texts, in a time that depends on the length of `given` only.
bool sameSecret(std::string_view given, std::string_view expected);

class Service {
public:
    // One line per request (method, path with secrets masked, status). May be called
    // from the service's threads.
    using Logger = std::function<void(const std::string& line)>;

    // Opens the store; throws StoreError (and std::runtime_error for a web folder that
    // cannot be read).
    explicit Service(ServiceOptions options, Logger log = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Listens on host:port (0: a free port) on threads of its own. The port, or -1 when
    // it cannot listen there.
    int start(const std::string& host = "127.0.0.1", int port = 0);
    // Stops listening and waits for the threads; requests under way are cut off.
    void stop();

    // One whole request off the wire: the page's files, the page's configuration, or
    // handle(); logged in one line, its secrets masked.
    HttpServerResponse respond(const HttpServerRequest& req);
    int port() const { return port_; }

    // One request, as it came (method, the raw target with its query, the body), from
    // the client address `client` (what quotas count; empty: not counted).
    Reply handle(std::string_view method, std::string_view target, std::string_view contentType,
                 std::string_view body, std::string_view client = {});

    Store& store() { return store_; }

private:
    struct Server;
    class Quota;
    Reply database(std::string_view method, std::string_view path, std::string_view query, std::string_view body,
                   std::string_view client);
    // The one way a ranking record is stored: checked, counted, then written.
    Reply writeRecord(std::string_view method, const std::vector<std::string>& segments, std::string_view body,
                      std::string_view client, bool pretty);
    Reply leaderboard(std::string_view action, std::string_view contentType, std::string_view body,
                      std::string_view client);
    std::string clientOf(const HttpServerRequest& req) const;
    bool secretAccepted(std::string_view given) const;
    bool apiKeyAccepted(std::string_view given) const;
    // The page's configuration, when the web folder has none of its own.
    std::optional<Reply> pageConfig(std::string_view method, std::string_view target) const;

    ServiceOptions options_;
    Logger log_;
    Store store_;
    std::unique_ptr<Quota> quota_;
    std::unique_ptr<StaticSite> site_;
    std::unique_ptr<Server> server_;
    int port_ = -1;
};

}  // namespace server
