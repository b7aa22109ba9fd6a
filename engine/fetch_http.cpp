// SPDX-License-Identifier: MIT
// HTTP in the browser build: the page's own fetch. The browser runs the transfer off
// the main thread and calls back on it; the answer is handed to the shared queue and
// reaches its handler in a later pump(), as with the desktop's worker thread. There is
// no thread here at all.
//
// As on the desktop: only http and https, no redirect followed, the answer capped at
// maxAnswerBytes, the whole transfer timed out after totalTimeoutMs (a browser gives
// no separate connection timeout), no cookies sent. The error text never holds the URL.

#include <emscripten.h>

#include <map>
#include <string>

#include "engine/http.h"

// clang-format off
EM_JS(void, zb_fetch_start, (int client, double id, int method, const char* url, const char* contentType,
                             const char* body, int bodyLength, double timeoutMs, double maxBytes), {
    const transfers = Module.zbFetches || (Module.zbFetches = new Map());
    const key = client + ':' + id;
    const controller = new AbortController();
    const transfer = { controller, client, settled: false, timedOut: false };
    transfers.set(key, transfer);
    const timer = setTimeout(() => { transfer.timedOut = true; controller.abort(); }, timeoutMs);

    const copy = (bytes) => {
        const at = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, at);
        return at;
    };
    const finish = (status, bytes, error) => {
        if (transfer.settled) return;
        transfer.settled = true;
        clearTimeout(timer);
        transfers.delete(key);
        const text = new TextEncoder().encode(error);
        const bodyAt = copy(bytes), errorAt = copy(text);
        _zb_fetch_done(client, id, status, bodyAt, bytes.length, errorAt, text.length);
        _free(bodyAt);
        _free(errorAt);
    };

    const post = method !== 0;
    const init = { method: ['GET', 'POST', 'PUT'][method] || 'GET', redirect: 'error', credentials: 'omit', cache: 'no-store',
                   signal: controller.signal };
    if (post) {
        init.body = HEAPU8.slice(body, body + bodyLength);
        const type = UTF8ToString(contentType);
        if (type) init.headers = { 'Content-Type': type };
    }
    fetch(UTF8ToString(url), init).then(async (response) => {
        const chunks = [];
        let size = 0;
        if (response.body) {
            const reader = response.body.getReader();
            for (;;) {
                const part = await reader.read();
                if (part.done) break;
                size += part.value.length;
                if (size > maxBytes) {
                    controller.abort();
                    finish(response.status, new Uint8Array(0), 'answer too large');
                    return;
                }
                chunks.push(part.value);
            }
        }
        const all = new Uint8Array(size);
        let at = 0;
        for (const chunk of chunks) { all.set(chunk, at); at += chunk.length; }
        finish(response.status, all, response.status >= 400 ? 'HTTP status ' + response.status : "");
    }).catch((e) => {
        if (transfer.settled) return;
        // The browser says little on purpose (no address, no reason across origins).
        finish(0, new Uint8Array(0), transfer.timedOut ? 'timed out' : 'no answer: ' + ((e && e.name) || 'error'));
    });
});

// Stops one transfer (id >= 0) or every transfer of the client (id < 0); no answer
// comes for them.
EM_JS(void, zb_fetch_abort, (int client, double id), {
    const transfers = Module.zbFetches;
    if (!transfers) return;
    // (No destructuring here: the preprocessor would take its brackets apart.)
    const doomed = [];
    transfers.forEach((transfer, key) => {
        if (transfer.client === client && (id < 0 || key === client + ':' + id)) doomed.push(key);
    });
    doomed.forEach((key) => {
        const transfer = transfers.get(key);
        transfer.settled = true;
        transfers.delete(key);
        transfer.controller.abort();
    });
});
// clang-format on

namespace engine {

namespace {

class FetchHttpClient;

// The page's side numbers the methods as it lists them: GET, POST, PUT.
int methodNumber(HttpMethod m) {
    switch (m) {
        case HttpMethod::Get: return 0;
        case HttpMethod::Post: return 1;
        case HttpMethod::Put: return 2;
    }
    return 0;
}

// Live clients by number: an answer for a client that is gone finds nothing.
std::map<int, FetchHttpClient*>& clients() {
    static std::map<int, FetchHttpClient*> all;
    return all;
}

class FetchHttpClient final : public QueuedHttpClient {
public:
    explicit FetchHttpClient(HttpLimits limits) : limits_(limits), number_(nextNumber_++) {
        clients()[number_] = this;
    }

    ~FetchHttpClient() override {
        dropHandlers();
        clients().erase(number_);
        zb_fetch_abort(number_, -1.0);
    }

    void arrived(HttpRequestId id, HttpAnswer answer) { complete(id, std::move(answer)); }

protected:
    void start(HttpRequestId id, HttpRequest request) override {
        if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
            complete(id, HttpAnswer{0, {}, "only http and https addresses"});
            return;
        }
        zb_fetch_start(number_, static_cast<double>(id), methodNumber(request.method),
                       request.url.c_str(), request.contentType.c_str(), request.body.data(),
                       static_cast<int>(request.body.size()), static_cast<double>(limits_.totalTimeoutMs),
                       static_cast<double>(limits_.maxAnswerBytes));
    }

    void abort(HttpRequestId id) override { zb_fetch_abort(number_, static_cast<double>(id)); }

private:
    HttpLimits limits_;
    int number_;
    static inline int nextNumber_ = 1;
};

}  // namespace

std::unique_ptr<HttpClient> makeFetchHttpClient(HttpLimits limits) {
    return std::make_unique<FetchHttpClient>(limits);
}

std::unique_ptr<HttpClient> makeDefaultHttpClient() { return makeFetchHttpClient(); }

}  // namespace engine

// The page's side of a transfer that ended.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_fetch_done(int client, double id, int status, const char* body,
                                                   int bodyLength, const char* error, int errorLength) {
    auto it = engine::clients().find(client);
    if (it == engine::clients().end()) return;
    engine::HttpAnswer answer;
    answer.status = status;
    answer.body.assign(body, static_cast<std::size_t>(bodyLength > 0 ? bodyLength : 0));
    answer.error.assign(error, static_cast<std::size_t>(errorLength > 0 ? errorLength : 0));
    it->second->arrived(static_cast<engine::HttpRequestId>(id), std::move(answer));
}
