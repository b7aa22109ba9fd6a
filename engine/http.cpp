// SPDX-License-Identifier: MIT
#include "engine/http.h"

#include <memory>

#include "engine/log.h"
#include "engine/url.h"

namespace engine {

// Builds requests and brings each answer back to its handler. In QueuedHttpClient, send() files
// the handler under a new id and starts the transfer, complete() parks the answer in done_ from
// whatever thread it ends on, and pump() pairs the two again on the main thread. Only done_ is
// shared between threads, so only it is locked. A wrapper around any client logs the first request
// that gets no answer.
HttpRequest httpGet(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Get;
    r.url = std::move(url);
    return r;
}

HttpRequest formPost(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.contentType = "application/x-www-form-urlencoded";
    for (auto& [name, value] : fields) {
        // The body is empty only before the first field, as each field adds at least its '=': a
        // with 1, then b with nothing, gives "a=1&b=".
        if (!r.body.empty()) r.body += '&';
        r.body += formEncode(name);
        r.body += '=';
        r.body += formEncode(value);
    }
    return r;
}

HttpRequest jsonPost(std::string url, std::string json) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.contentType = "application/json";
    r.body = std::move(json);
    return r;
}

HttpRequest jsonPut(std::string url, std::string json) {
    HttpRequest r = jsonPost(std::move(url), std::move(json));
    r.method = HttpMethod::Put;
    return r;
}

// ---- the shared main-thread half ----------------------------------------------------

HttpRequestId QueuedHttpClient::send(HttpRequest request, Handler done) {
    const HttpRequestId id = nextId_++;
    handlers_.emplace(id, std::move(done));
    // start() may complete at once: the answer then waits in done_, and the handler still runs
    // from pump().
    start(id, std::move(request));
    return id;
}

void QueuedHttpClient::cancel(HttpRequestId id) {
    // An answer waiting in done_ still has its handler here, so abort() can be called for a
    // transfer that has already ended.
    if (handlers_.erase(id) == 0) return;
    abort(id);
}

void QueuedHttpClient::complete(HttpRequestId id, HttpAnswer answer) {
    std::lock_guard lock(doneMutex_);
    done_.emplace_back(id, std::move(answer));
}

void QueuedHttpClient::pump() {
    std::vector<std::pair<HttpRequestId, HttpAnswer>> arrived;
    {
        std::lock_guard lock(doneMutex_);
        // Handlers run without the lock: one that sends a request refused at once would otherwise
        // lock doneMutex_ twice on this thread. That answer waits for the next pump().
        arrived.swap(done_);
    }
    for (auto& [id, answer] : arrived) {
        auto it = handlers_.find(id);
        if (it == handlers_.end()) continue;  // cancelled meanwhile
        // Out of the table before it runs: a handler may send or cancel again.
        Handler handler = std::move(it->second);
        handlers_.erase(it);
        if (handler) handler(answer);
    }
}

// ---- the one warning for a service that does not answer -----------------------------

namespace {

// "https://host:port" of a URL: enough to say which service, nothing it carries.
std::string origin(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return redactUrl(url.substr(0, url.find_first_of("?#")));
    const std::size_t end = url.find_first_of("/?#", scheme + 3);
    return redactUrl(url.substr(0, end));
}

class UnreachableWarning final : public HttpClient {
public:
    UnreachableWarning(std::unique_ptr<HttpClient> inner, Log& log) : inner_(std::move(inner)), log_(log) {}

    HttpRequestId send(HttpRequest request, Handler done) override {
        std::string where = origin(request.url);
        return inner_->send(std::move(request), [this, where = std::move(where), done = std::move(done)](
                                                    const HttpAnswer& answer) {
            // An error status such as 500 is still an answer and does not warn. warned_ covers all
            // requests through this client, so a second silent service adds no line.
            if (answer.status == 0 && !answer.error.empty() && !warned_) {
                warned_ = true;
                log_.warning("cannot reach " + where + " (" + answer.error +
                             "): the ranking shows what it has until it answers");
            }
            if (done) done(answer);
        });
    }
    void cancel(HttpRequestId id) override { inner_->cancel(id); }
    void pump() override { inner_->pump(); }
    std::size_t pending() const override { return inner_->pending(); }

private:
    std::unique_ptr<HttpClient> inner_;
    Log& log_;
    bool warned_ = false;
};

}  // namespace

std::unique_ptr<HttpClient> warnOnceWhenUnreachable(std::unique_ptr<HttpClient> inner, Log& log) {
    return std::make_unique<UnreachableWarning>(std::move(inner), log);
}

}  // namespace engine
