// SPDX-License-Identifier: MIT
#pragma once
// The ranking service's HTTP/1.1, made to hold up under clients that are slow or many.
//
// One thread watches every connection (epoll) and reads each request whole before any
// worker sees it: the request line and headers must be in within headSeconds of the
// connection opening (or of the previous answer on a kept-alive one), the body within
// bodySeconds after them, whatever pace the bytes come at. A client that sends one byte
// every two seconds holds nothing but its socket for those seconds, and never a worker.
// The workers (a fixed pool) only run the handler on whole requests; the watcher writes
// the answers back without blocking, and drops a client that takes no byte of its
// answer for writeIdleSeconds. At most maxConnections are open at once and at most
// maxPerAddress from one client address; one over is answered 503 and closed at once.
//
// Requests are read strictly: a body comes with a Content-Length (digits, at most
// maxBodyBytes, else 413) and never chunked (411); a head past maxHeadBytes is 431; a
// malformed one is 400 and the connection closes. "Expect: 100-continue" is answered.
// Connections are kept alive between requests (HTTP/1.1 unless the client says close)
// for idleSeconds, and for at most maxRequestsPerConnection requests.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

struct HttpServerOptions {
    int workers = 8;
    std::size_t maxHeadBytes = 16 << 10;
    std::size_t maxBodyBytes = 64 << 10;
    double headSeconds = 10.0;
    double bodySeconds = 10.0;
    double idleSeconds = 5.0;
    double writeIdleSeconds = 10.0;
    int maxConnections = 1024;
    int maxPerAddress = 32;
    int maxRequestsPerConnection = 100;
};

struct HttpServerRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    std::string peer;  // the client's address ("127.0.0.1", "::1")
    // The first header of that name (lower case), or "".
    std::string_view header(std::string_view name) const;
};

struct HttpServerResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length and Connection are added
    std::string body;
    bool bodyless = false;  // a HEAD's answer: the length of the body, none of its bytes
};

// "OK", "Not Found"... for the status line.
const char* reasonPhrase(int status);

// A request's head (request line and headers, without the blank line that ends it) as
// the server reads it: either a refusal, the status it is answered with and why, or
// the request without its body, the body's length, whether the connection stays open
// after it and whether the client waits for "100 Continue" before the body.
struct RequestHead {
    int refusal = 0;  // 0, or 400, 411, 413 or 505
    std::string why;
    HttpServerRequest request;
    std::size_t bodyLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
};
RequestHead readRequestHead(std::string_view head, const HttpServerOptions& options);

class HttpServer {
public:
    // Runs on the workers, any number at once.
    using Handler = std::function<HttpServerResponse(const HttpServerRequest&)>;

    HttpServer(HttpServerOptions options, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0: a free one) and starts the watcher and the workers. The port,
    // or -1 when it cannot listen there (`error` says why).
    int start(const std::string& host, int port, std::string* error = nullptr);
    // Stops listening, closes every connection and waits for the threads; requests
    // under way in a worker finish first, and their answers go nowhere.
    void stop();
    int port() const { return port_; }

private:
    struct Impl;
    HttpServerOptions options_;
    Handler handler_;
    std::unique_ptr<Impl> impl_;
    int port_ = -1;
};

}  // namespace server
