// SPDX-License-Identifier: MIT
#pragma once
// HTTP for the game's outside services. A request is handed over with a handler; the
// transfer runs off the main thread (libcurl on one worker thread on the desktop, the
// browser's own fetch in a browser build), and the handler runs on the main thread,
// from pump(), which the engine calls at the start of every frame. So an answer always
// arrives in a frame after the one that sent it, and no frame ever waits for the net.
//
// The worker side only ever sees plain strings: handlers (which hold references to
// components) stay on the main thread, and nothing off it touches a scene object.
//
// A new back end derives from QueuedHttpClient and implements start() and abort():
// start() begins the transfer and, from any thread, the transfer's end is reported with
// complete(); the base class keeps the handlers and delivers in pump().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/url.h"

namespace engine {

enum class HttpMethod { Get, Post, Put };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;          // http:// or https:// only
    std::string contentType;  // sent with a post's body
    std::string body;
};

// An HTTP GET of `url`.
HttpRequest httpGet(std::string url);
// A post of URL-encoded form fields, in the order given.
HttpRequest formPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);
// A post of a JSON text, sent as it is.
HttpRequest jsonPost(std::string url, std::string json);
// A put of a JSON text, sent as it is: the value of the node the URL names.
HttpRequest jsonPut(std::string url, std::string json);

struct HttpAnswer {
    int status = 0;     // the HTTP status; 0 when no answer came
    std::string body;   // what came, up to the size cap
    std::string error;  // why the request failed; empty when it did not. Never holds the URL.

    // An answer came and its status is below 400.
    bool ok() const { return error.empty() && status > 0 && status < 400; }
};

struct HttpLimits {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;        // the whole transfer, connection included
    std::size_t maxAnswerBytes = 1 << 20;  // a longer answer fails as "answer too large"
};

using HttpRequestId = std::uint64_t;

class HttpClient {
public:
    using Handler = std::function<void(const HttpAnswer&)>;

    virtual ~HttpClient() = default;

    // Starts the request now. `done` runs exactly once, from a later pump(), unless the
    // request is cancelled first or the client goes away.
    virtual HttpRequestId send(HttpRequest request, Handler done) = 0;
    // Its handler is dropped unrun; the transfer is stopped when it still runs.
    virtual void cancel(HttpRequestId id) = 0;
    // Main thread: runs the handlers of the answers that have come in, oldest first.
    virtual void pump() = 0;
    // Requests sent whose handler has not run yet.
    virtual std::size_t pending() const = 0;
};

// The main-thread half every back end shares: ids, handlers, and the hand-over of
// finished transfers (from whatever thread finishes them) to pump().
class QueuedHttpClient : public HttpClient {
public:
    HttpRequestId send(HttpRequest request, Handler done) final;
    void cancel(HttpRequestId id) final;
    void pump() final;
    std::size_t pending() const final { return handlers_.size(); }

protected:
    // Begins the transfer. May call complete() at once (a URL it refuses), on any thread.
    virtual void start(HttpRequestId id, HttpRequest request) = 0;
    // Stops a transfer still running; its complete() may still come and is then ignored.
    virtual void abort(HttpRequestId id) = 0;
    // Thread-safe.
    void complete(HttpRequestId id, HttpAnswer answer);
    // Back ends whose transfers outlive them (a worker thread) call this first thing in
    // their destructor, so no handler runs once the client is going.
    void dropHandlers() { handlers_.clear(); }

private:
    std::unordered_map<HttpRequestId, Handler> handlers_;  // main thread only
    HttpRequestId nextId_ = 1;
    std::mutex doneMutex_;
    std::vector<std::pair<HttpRequestId, HttpAnswer>> done_;  // guarded by doneMutex_
};

// libcurl on one worker thread: TLS with certificate and host checks for https, only
// http and https, no redirects followed, the limits above.
std::unique_ptr<HttpClient> makeCurlHttpClient(HttpLimits limits = {});
#ifdef __EMSCRIPTEN__
// The browser's fetch, on the page's own thread (the browser build has no threads).
std::unique_ptr<HttpClient> makeFetchHttpClient(HttpLimits limits = {});
#endif
// The platform's client: libcurl on the desktop, fetch in the browser.
std::unique_ptr<HttpClient> makeDefaultHttpClient();

class Log;
// Wraps `inner` so that the first request that gets no answer at all (no route, a
// refused connection, a time-out) leaves one warning in `log`, naming the service by its
// address (never its query or user info) and why. A ranking that cannot be reached is
// said once a run, not once a request, and not at all while it answers. `log` must
// outlive the client.
std::unique_ptr<HttpClient> warnOnceWhenUnreachable(std::unique_ptr<HttpClient> inner, Log& log);

}  // namespace engine
