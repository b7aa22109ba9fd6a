// SPDX-License-Identifier: MIT
#pragma once
// Our client of a hosted realtime database's REST interface, with its request queues.
//
// A Reference names a node: the scheme, a location (host and path, never an empty
// segment) and the secret sent with every request. A RequestQueue runs requests on
// references one after another: a read is a GET of the node's REST address
// ("<location>/.json", the query text joined with "auth=<secret>"), a push a POST of a
// JSON text, stored by the database as a new child under a key it makes, a set a PUT
// of a JSON text as the node's value.
//
// Only an answer that shows the database did the work counts: a read is 200 with a JSON
// text, a push 200 with the name of the child it made, a set 200 with the value it now
// holds. Anything else (no answer, a 5xx, a 204, a captive portal's redirect or page of
// HTML) is a failure, sent again after the queue's retry wait at most retryLimit times
// and then dropped; 400, 401 and 403 are refusals that no second try could mend, and
// drop the request at once. A read that is dropped says so to its failure callbacks.
//
// A 401 first asks the database's credential source, when it has one (a page whose
// server handed it its key), for the secret anew; a different one is used for a new try.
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
struct HttpAnswer;

namespace database {

// How a write ended, told from the database's answer.
enum class WriteOutcome {
    Stored,   // the database holds it
    Refused,  // 400, 401 or 403: sending it again would be refused again
    Failed,   // anything else: worth another try
};
// A set (PUT) of `sent`: stored when the answer is 200 with the very value sent.
WriteOutcome setOutcome(const HttpAnswer& answer, std::string_view sent);
// A push (POST): stored when the answer is 200 with {"name": <a key>}; `key` gets it.
WriteOutcome pushOutcome(const HttpAnswer& answer, std::string* key = nullptr);
// A read: 200 with a JSON text is an answer; 400, 401 and 403 refusals as above.
WriteOutcome readOutcome(const HttpAnswer& answer);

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
    // A read that got no usable answer, once its tries are used up (or it was refused).
    using ReadFailure = std::function<void(const Reference& sender)>;

    // From an address ("https://host/a/b", a bare "host/a/b" means https) and a secret.
    // The scheme is kept apart; the location is host and path, empty segments dropped.
    Reference(std::string_view address, std::string secret);

    // Location: this one's, "/" and the key (whose empty segments are dropped too: the
    // key "Scene01/" names the node Scene01). Takes over the read callbacks, both kinds.
    Reference child(std::string_view key) const;

    const std::string& scheme() const { return scheme_; }
    const std::string& location() const { return location_; }
    // "<scheme>://<location>/.json?<query>&auth=<secret>": holds the secret, never log it.
    std::string restUrl(std::string_view query) const;

    void addReadSuccess(ReadCallback callback) { readSuccess_.push_back(std::move(callback)); }
    const std::vector<ReadCallback>& readSuccess() const { return readSuccess_; }
    void addReadFailure(ReadFailure callback) { readFailure_.push_back(std::move(callback)); }
    const std::vector<ReadFailure>& readFailure() const { return readFailure_; }

    const std::string& secret() const { return secret_; }
    void setSecret(std::string secret) { secret_ = std::move(secret); }

private:
    Reference() = default;
    void appendSegments(std::string_view path);

    std::string scheme_ = "https";
    std::string location_;
    std::string secret_;
    std::vector<ReadCallback> readSuccess_;
    std::vector<ReadFailure> readFailure_;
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
    // `onStored` runs once the database has answered with the child's name; never for a
    // push that was dropped.
    void addPush(const Reference& ref, std::string json, std::function<void()> onStored = {});
    // A set of a JSON text as the node's value; sent again, it writes the same value
    // again, so a retry after a lost answer can never make a second record. `onStored`
    // as for a push, once the answer holds the value sent.
    void addSet(const Reference& ref, std::string json, std::function<void()> onStored = {});
    // Starts the first waiting request, when none runs (a queue made without auto start).
    void start();

    std::size_t waiting() const { return requests_.size(); }
    bool idle() const { return requests_.empty(); }

private:
    friend class Database;
    enum class Kind { Read, Push, Set };
    struct Request {
        Kind kind;
        Reference ref;
        std::string payload;  // query text of a read, body of a push or a set
        int retries = 0;
        std::function<void()> onStored;  // a push's or a set's
        bool secretAskedAgain = false;   // after a 401, once
    };
    RequestQueue(Database& db, QueueSettings settings) : db_(db), settings_(settings) {}
    void add(Request r);
    void send();
    void answered(const HttpAnswer& answer);
    void drop();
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

    HttpClient& http() { return http_; }
    double now() const { return clock_(); }

    // Where a fresh secret comes from after a 401: called with a function to hand it
    // to (empty when none could be had). None set: a 401 is a refusal like the others.
    using SecretSource = std::function<void(std::function<void(const std::string& secret)> done)>;
    void setSecretSource(SecretSource source) { secretSource_ = std::move(source); }
    // Asks the source once for all who ask meanwhile; `then` hears the secret, or ""
    // when there is no source or it had none. May run before this returns.
    void askSecretAgain(std::function<void(const std::string& secret)> then);

    // Heard after every answer that shows the database is there (whatever it said of
    // the request): writes kept for later can go now. Returns an id for remove.
    int addAnsweredListener(std::function<void()> fn);
    void removeAnsweredListener(int id);

private:
    friend class RequestQueue;
    void heardFrom();

    HttpClient& http_;
    Clock clock_;
    std::vector<std::unique_ptr<RequestQueue>> queues_;
    SecretSource secretSource_;
    std::vector<std::function<void(const std::string&)>> secretWaiters_;
    std::vector<std::pair<int, std::function<void()>>> answeredListeners_;
    int nextListener_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace database
}  // namespace engine
