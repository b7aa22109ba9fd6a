// SPDX-License-Identifier: MIT
#pragma once
// Our client of a hosted realtime database's REST interface, with its request queues.
//
// A Reference names a node: the scheme, a location (host and path, never an empty
// segment) and the secret sent with every request. A RequestQueue runs requests on
// references one after another: a read is a GET of the node's REST address
// ("<location>/.json", the query text joined with "auth=<secret>"), a push a POST of a
// JSON text, stored by the database as a new child under a key it makes. A failed
// request (no answer, or a status of 400 or above) is sent again after the queue's
// retry wait, at most retryLimit times, and then dropped: only success is reported.
//
// Waits run on unscaled time, so a read at game over (time scale 0) still retries.
// Everything here is main thread; answers come through the engine's HttpClient.
// The secret is in the request URL and nowhere else: nothing here logs a URL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class HttpClient;

namespace database {

// A name from outside (a map name) as the key of one node: the characters a key may
// not hold (. $ # [ ] /, control characters) and "%" itself are written as %XX, so
// every name gets a node of its own and none can reach another. "Scene01" stays as it is.
std::string encodeKey(std::string_view name);
// That key as one segment of a reference's address (percent-encoded once more, which
// the database undoes): what goes between two "/" of an address.
std::string pathSegment(std::string_view name);

struct Snapshot {
    std::string rawJson;  // the body of the answer, as it came
};

class Reference {
public:
    using ReadCallback = std::function<void(const Reference& sender, const Snapshot& snapshot)>;

    // From an address ("https://host/a/b", a bare "host/a/b" means https) and a secret.
    // The scheme is kept apart; the location is host and path, empty segments dropped.
    Reference(std::string_view address, std::string secret);

    // Location: this one's, "/" and the key (whose empty segments are dropped too: the
    // key "Scene01/" names the node Scene01). Takes over the read callbacks.
    Reference child(std::string_view key) const;

    const std::string& scheme() const { return scheme_; }
    const std::string& location() const { return location_; }
    // "<scheme>://<location>/.json?<query>&auth=<secret>": holds the secret, never log it.
    std::string restUrl(std::string_view query) const;

    void addReadSuccess(ReadCallback callback) { readSuccess_.push_back(std::move(callback)); }
    const std::vector<ReadCallback>& readSuccess() const { return readSuccess_; }

private:
    Reference() = default;
    void appendSegments(std::string_view path);

    std::string scheme_ = "https";
    std::string location_;
    std::string secret_;
    std::vector<ReadCallback> readSuccess_;
};

struct QueueSettings {
    bool autoStart = true;         // a request starts the moment it is added
    int retryLimit = 3;            // times a failed request is sent again
    double retryWaitSeconds = 1.0; // unscaled seconds before each new try
};

class Database;

class RequestQueue {
public:
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    // A read of the node, with an optional query text ("print=pretty").
    void addRead(const Reference& ref, std::string query = {});
    // A push of a JSON text (sent as application/json) as a new child of the node.
    // `onStored` runs once the database has answered with success; never for a push
    // that was dropped.
    void addPush(const Reference& ref, std::string json, std::function<void()> onStored = {});
    // Starts the first waiting request, when none runs (a queue made without auto start).
    void start();

    std::size_t waiting() const { return requests_.size(); }
    bool idle() const { return requests_.empty(); }

private:
    friend class Database;
    enum class Kind { Read, Push };
    struct Request {
        Kind kind;
        Reference ref;
        std::string payload;  // query text of a read, body of a push
        int retries = 0;
        std::function<void()> onStored;  // a push's
    };
    RequestQueue(Database& db, QueueSettings settings) : db_(db), settings_(settings) {}
    void add(Request r);
    void send();
    void answered(bool ok, const std::string& body);
    void pump(double now);

    Database& db_;
    QueueSettings settings_;
    std::vector<Request> requests_;  // the first one is the one running or waiting to retry
    bool running_ = false;
    bool started_ = false;
    double retryAt_ = -1.0;  // unscaled time of the next try; < 0 when none is due
    std::uint64_t httpId_ = 0;  // the request on the wire, 0 when none
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The engine's database client: owns every queue until its requests are done.
class Database {
public:
    using Clock = std::function<double()>;  // unscaled seconds

    Database(HttpClient& http, Clock clock);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new queue. It lives until it has nothing left to do (and is not started yet, or
    // has run all it was given); the reference is good until the next pump().
    RequestQueue& makeQueue(QueueSettings settings = {});

    // Main thread, once per frame after the HTTP answers: retries that are due, and
    // drops the queues that are done.
    void pump();

    std::size_t queueCount() const { return queues_.size(); }
    // Requests not yet answered with success nor dropped, over all queues.
    std::size_t pendingRequests() const;

private:
    friend class RequestQueue;
    HttpClient& http_;
    Clock clock_;
    std::vector<std::unique_ptr<RequestQueue>> queues_;
};

}  // namespace database
}  // namespace engine
