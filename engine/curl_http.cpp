// SPDX-License-Identifier: MIT
// The desktop's HTTP: libcurl's multi interface driven by one worker thread. The only
// file of the game that sees curl.
#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "engine/http.h"

namespace engine {

namespace {

// Runs HTTP requests on one worker thread that drives a libcurl multi handle. The calling side
// only puts requests and aborts into an inbox under a mutex and wakes the worker. The worker swaps
// the inbox out, begins or drops transfers, lets curl advance and reports finished ones through
// complete. The transfer map needs no lock, as only the worker touches it. Shutdown sets the stop
// flag under the mutex, wakes and joins the worker, and only then cleans up the multi handle.
std::once_flag g_curlInit;

// Proxies from the environment stay in force, except for the machine itself: the
// local ranking service must never be sent through one.
std::string noProxyList() {
    // A list set through CURLOPT_NOPROXY replaces curl's own reading of the environment, so the
    // user's list is appended here. The first non-empty variable wins; the two are not merged.
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            list += ',';
            list += v;
            break;
        }
    }
    return list;
}

class CurlHttpClient final : public QueuedHttpClient {
public:
    explicit CurlHttpClient(HttpLimits limits) : limits_(limits), noProxy_(noProxyList()) {
        std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        // Started last, because run uses multi_ from its first round.
        worker_ = std::thread([this] { run(); });
    }

    ~CurlHttpClient() override {
        dropHandlers();
        {
            std::lock_guard lock(inboxMutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
    }

protected:
    void start(HttpRequestId id, HttpRequest request) override {
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.emplace_back(id, std::move(request));
        }
        // Cuts short a poll that could otherwise last its full second. A wakeup sent before the
        // poll begins makes that poll return at once, so it is not lost.
        curl_multi_wakeup(multi_);
    }

    void abort(HttpRequestId id) override {
        {
            std::lock_guard lock(inboxMutex_);
            aborts_.push_back(id);
        }
        curl_multi_wakeup(multi_);
    }

private:
    // One request's state, held by unique_ptr because curl keeps raw pointers into it: the body,
    // the error buffer and the object itself must stay in place while the easy handle lives.
    struct Transfer {
        HttpRequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
        std::string answer;
        std::size_t cap = 0;
        bool tooLarge = false;
        char error[CURL_ERROR_SIZE] = {};

        ~Transfer() {
            // The handle goes before the header list it refers to.
            if (easy) curl_easy_cleanup(easy);
            if (headers) curl_slist_free_all(headers);
        }
    };

    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // The answer never grows past cap, so the subtraction cannot wrap. With a cap of 100 and
        // 90 bytes held, 10 more are taken and 11 stop the transfer.
        if (n > t->cap - t->answer.size()) {
            t->tooLarge = true;
            return 0;  // curl stops the transfer with a write error
        }
        t->answer.append(data, n);
        return n;
    }

    // Worker thread.
    void begin(HttpRequestId id, HttpRequest& request) {
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->cap = limits_.maxAnswerBytes;
        t->body = std::move(request.body);
        t->easy = curl_easy_init();
        if (!t->easy) {
            complete(id, HttpAnswer{0, {}, "cannot make a transfer"});
            return;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is not followed: a 3xx status goes back to the caller as it is, without an
        // error text.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for its timeouts, which is needed in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxAnswerBytes));
        curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy_.c_str());
        curl_easy_setopt(e, CURLOPT_USERAGENT, "zamborel/1");
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttpClient::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        if (request.method == HttpMethod::Post || request.method == HttpMethod::Put) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // A put's body goes exactly as a post's does; only the method differs.
            if (request.method == HttpMethod::Put) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
            // The explicit size lets a body contain zero bytes. curl does not copy what POSTFIELDS
            // points to, so t->body must not change after this.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
            if (!request.contentType.empty())
                t->headers = curl_slist_append(t->headers, ("Content-Type: " + request.contentType).c_str());
            // No "100-continue" round trip before a small body.
            t->headers = curl_slist_append(t->headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        // Lets finish get from the easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            complete(id, HttpAnswer{0, {}, "cannot start the transfer"});
            return;
        }
        transfers_.emplace(id, std::move(t));
    }

    void finish(CURL* easy, CURLcode code) {
        Transfer* t = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &t);
        if (!t) return;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        HttpAnswer a;
        a.status = static_cast<int>(status);
        if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            a.error = "answer too large";
        } else if (code != CURLE_OK) {
            a.error = curl_easy_strerror(code);
            if (t->error[0]) a.error += std::string(": ") + t->error;
        } else if (status >= 400) {
            a.error = "HTTP status " + std::to_string(status);
        }
        // The body is handed over on errors too, so the text of a 404 reaches the caller beside
        // its error.
        a.body = std::move(t->answer);
        // Copied out because the erase below destroys the Transfer. The handle must leave the
        // multi handle before that, as the destructor cleans it up.
        const HttpRequestId id = t->id;
        curl_multi_remove_handle(multi_, easy);
        transfers_.erase(id);
        complete(id, std::move(a));
    }

    void run() {
        while (true) {
            std::vector<std::pair<HttpRequestId, HttpRequest>> fresh;
            std::vector<HttpRequestId> aborts;
            {
                std::lock_guard lock(inboxMutex_);
                // Stopping takes precedence over queued work: requests still in the inbox are not
                // begun.
                if (stopping_) break;
                fresh.swap(inbox_);
                aborts.swap(aborts_);
            }
            // New requests go before aborts, so one that was started and aborted between two
            // rounds is found in transfers_ and dropped.
            for (auto& [id, request] : fresh) begin(id, request);
            for (HttpRequestId id : aborts) {
                auto it = transfers_.find(id);
                // The transfer has already finished, so there is nothing left to abort.
                if (it == transfers_.end()) continue;
                curl_multi_remove_handle(multi_, it->second->easy);
                transfers_.erase(it);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            // The message becomes invalid once its handle is removed, so finish gets the handle
            // and result by value.
            while (CURLMsg* m = curl_multi_info_read(multi_, &left))
                if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
            // Returns early on socket activity, a curl timer or a wakeup; the second is only the
            // upper limit.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, t] : transfers_) curl_multi_remove_handle(multi_, t->easy);
        transfers_.clear();
    }

    HttpLimits limits_;
    std::string noProxy_;
    CURLM* multi_ = nullptr;
    std::mutex inboxMutex_;
    std::vector<std::pair<HttpRequestId, HttpRequest>> inbox_;  // guarded by inboxMutex_
    std::vector<HttpRequestId> aborts_;                          // guarded by inboxMutex_
    bool stopping_ = false;                                      // guarded by inboxMutex_
    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;  // worker only
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(HttpLimits limits) { return std::make_unique<CurlHttpClient>(limits); }

std::unique_ptr<HttpClient> makeDefaultHttpClient() { return makeCurlHttpClient(); }

}  // namespace engine
