// SPDX-License-Identifier: MIT
#pragma once
// The ranking service: the REST subset of the realtime database that the game's client
// speaks, and the hosted leaderboard's three form posts, over HTTP on its own threads.
//
// Database requests (every one must carry "auth=<secret>", else 401):
//   GET  /<path>.json or /<path>/.json     the node as JSON; null when there is none;
//                                          "print=pretty" indents it
//   POST /<path>.json                      stores the JSON body as a new child under a
//                                          20-character push key: {"name":"<key>"}
// Path segments are percent-decoded one by one, so an encoded "/" stays inside its
// segment; a segment or a data key holding . $ # [ ] / (or nothing, or control
// characters) is refused with 400, as is a body that is not JSON.
//
// Leaderboard requests, posts of URL-encoded form fields, answered with
// {"status":{"code":C,"msg":"..."}} (and "ranking", best first, on success of a fetch or
// a rename): /api/v1/leaderboards/storescore (api_key, score, username, board_id),
// /getallscores (api_key, board_id), /changeusername (api_key, board_id, new_name,
// old_name). Codes: 0 done, -1 a field missing or invalid, -2 wrong API key, -11 no
// such board, -12 no such user, -13 the new name is taken.
//
// The secret and the API key are compared in constant time and never logged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "server/static_site.h"
#include "server/store.h"

namespace server {

struct ServiceOptions {
    std::string databaseFile = ":memory:";
    std::string secret;  // empty: every database request is refused
    std::string apiKey;  // empty: every leaderboard request is refused
    int boardId = 1;
    std::size_t maxBodyBytes = 1 << 20;
    int threads = 4;
    // A folder of files served beside the ranking (the browser build's page), so the
    // page and the ranking share one address; empty: none. See static_site.h.
    std::string webFolder;
    // The page's own keys, accepted beside the two above. Every player of a page holds
    // the keys the page uses, so the page gets keys of its own, never the operator's:
    // with a web folder and no config.json in it, GET /config.json hands these to the
    // page (with the board id), and the page talks to this address.
    std::string pageSecret;
    std::string pageApiKey;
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
    int port() const { return port_; }

    // One request, as it came (method, the raw target with its query, the body).
    Reply handle(std::string_view method, std::string_view target, std::string_view contentType,
                 std::string_view body);

    Store& store() { return store_; }

private:
    struct Server;
    Reply database(std::string_view method, std::string_view path, std::string_view query, std::string_view body);
    Reply leaderboard(std::string_view action, std::string_view contentType, std::string_view body);
    bool secretAccepted(std::string_view given) const;
    bool apiKeyAccepted(std::string_view given) const;
    // The page's configuration, when the web folder has none of its own.
    std::optional<Reply> pageConfig(std::string_view method, std::string_view target) const;

    ServiceOptions options_;
    Logger log_;
    Store store_;
    std::unique_ptr<StaticSite> site_;
    std::unique_ptr<Server> server_;
    std::thread thread_;
    int port_ = -1;
};

}  // namespace server
