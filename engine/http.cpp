// SPDX-License-Identifier: MIT
#include "engine/http.h"

namespace engine {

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

// ---- the shared main-thread half ----------------------------------------------------

HttpRequestId QueuedHttpClient::send(HttpRequest request, Handler done) {
    const HttpRequestId id = nextId_++;
    handlers_.emplace(id, std::move(done));
    start(id, std::move(request));
    return id;
}

void QueuedHttpClient::cancel(HttpRequestId id) {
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

}  // namespace engine
