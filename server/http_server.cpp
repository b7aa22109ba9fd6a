// SPDX-License-Identifier: MIT
#include "server/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace server {

// Serves HTTP/1.x with one epoll thread, the watcher, and a pool of workers. The watcher accepts
// connections, reads and checks requests and queues each under its connection's id; a worker runs
// the handler, queues the answer and wakes the watcher through an eventfd, and the watcher writes
// it out. Sockets and connection records are the watcher's alone, while the two queues and the
// quit flag are shared under a mutex. A connection has one request in work at a time, and its
// other phases run against a deadline. stop() joins the threads before it closes the descriptors
// they share.
std::string_view HttpServerRequest::header(std::string_view name) const {
    // The comparison is exact and the first match wins. readRequestHead stores names in lower
    // case, so callers must ask in lower case. An absent header and one with an empty value look
    // the same, and the view lives only as long as the request.
    for (auto& [n, v] : headers)
        if (n == name) return v;
    return {};
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        // Codes not listed still need some phrase on the status line: 302 goes out as "OK", 418 as
        // "Error".
        default: return status < 400 ? "OK" : "Error";
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// After an answer that closes the connection, how long the client's late bytes are read
// and dropped before the close.
constexpr double kLingerSeconds = 2.0;

// Seconds on the steady clock, so a change of the system's date neither expires connections nor
// keeps them alive. Meaningful only against other values of now().
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// ASCII letters only and independent of the locale, which is enough for header names and the
// keywords compared here.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips spaces and tabs at both ends, so " 12\t" gives "12". The result points into the caller's
// bytes and must not outlive them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The characters HTTP allows in a method or a header name. Space, colon and control characters are
// not among them.
bool tokenChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A whole answer as bytes, ready for the wire.
std::string serialize(const HttpServerResponse& r, bool keepAlive) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n";
    for (auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
    // These statuses never carry a body, so neither a length nor bytes are sent for them, even if
    // the handler filled one in.
    const bool noBody = r.status == 204 || r.status == 304 || (r.status >= 100 && r.status < 200);
    if (!noBody) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // A bodyless answer still states the length of the body it leaves out, as a reply to HEAD
    // does: a body of 3 bytes gives "Content-Length: 3" and nothing after the blank line.
    if (!noBody && !r.bodyless) out += r.body;
    return out;
}

HttpServerResponse plain(int status, std::string_view text) {
    HttpServerResponse r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    r.body = std::string(text) + "\n";
    return r;
}

// The result is also the key of the count per address, so one client must give one text however it
// connected. An address of another family gives an empty string.
std::string peerText(const sockaddr_storage& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
    } else if (a.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
        // An IPv4 client on an IPv6 socket is the IPv4 address it is.
        if (IN6_IS_ADDR_V4MAPPED(&a6.sin6_addr)) {
            in_addr v4{};
            // The IPv4 address is the last 4 of the 16 bytes.
            std::memcpy(&v4, a6.sin6_addr.s6_addr + 12, 4);
            inet_ntop(AF_INET, &v4, buf, sizeof buf);
        } else {
            inet_ntop(AF_INET6, &a6.sin6_addr, buf, sizeof buf);
        }
    }
    return buf;
}

}  // namespace

// Takes the head without its closing blank line. On a refusal the status and reason are set and
// the rest may be half filled, so callers must look at refusal first.
RequestHead readRequestHead(std::string_view head, const HttpServerOptions& options) {
    RequestHead out;
    auto refuse = [&out](int status, const char* why) {
        out.refusal = status;
        out.why = why;
        return out;
    };
    HttpServerRequest& r = out.request;
    const std::size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    const std::size_t sp1 = line.find(' ');
    // With no first space, sp2 becomes npos too, so the check below covers both cases. For "GET /a
    // HTTP/1.1", sp1 is 3 and sp2 is 6, which gives "GET", "/a" and "HTTP/1.1"; a third space is
    // refused.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == 0 || sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return refuse(400, "Malformed request line");
    std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (!std::all_of(method.begin(), method.end(), tokenChar) || target.empty() ||
        std::any_of(target.begin(), target.end(), [](char ch) {
            // Plain char may be signed: without the cast, bytes from 0x80 up would be negative and
            // be refused as control characters.
            const auto u = static_cast<unsigned char>(ch);
            return u <= 0x20 || u == 0x7F;
        }))
        return refuse(400, "Malformed request line");
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(505, "Only HTTP/1.1 and HTTP/1.0");
    r.method = std::string(method);
    r.target = std::string(target);
    while (!head.empty()) {
        const std::size_t e = head.find("\r\n");
        std::string_view h = head.substr(0, e);
        // The last header has no line end after it, since the head was cut before the blank line;
        // that empties the view and ends the loop.
        head = e == std::string_view::npos ? std::string_view() : head.substr(e + 2);
        // An empty line has no colon, so the npos test must come before h.front(), which needs at
        // least one character.
        const std::size_t colon = h.find(':');
        // No folded lines, no white space before the colon: ambiguous to proxies.
        if (colon == 0 || colon == std::string_view::npos || h.front() == ' ' || h.front() == '\t' ||
            !std::all_of(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(colon), tokenChar))
            return refuse(400, "Malformed header");
        // "Content-Length: 12" is kept as "content-length" and "12". The strings are copies, so
        // the request does not depend on the input buffer.
        r.headers.emplace_back(lower(h.substr(0, colon)), std::string(trim(h.substr(colon + 1))));
    }
    // Chunked bodies are not read: the end of a body is found by its Content-Length alone.
    if (!r.header("transfer-encoding").empty()) return refuse(411, "A body must come with a Content-Length");
    bool lengthSeen = false;
    for (auto& [name, value] : r.headers) {
        if (name != "content-length") continue;
        std::size_t n = 0;
        // A number too large for size_t sets ec, and "5, 5" stops before the end of the value;
        // both are refused. Repeats are compared as numbers, so "5" and "05" agree.
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // Digits only (no sign, no "-1"), and a second one must say the same.
        if (value.empty() || ec != std::errc() || p != value.data() + value.size() ||
            (lengthSeen && n != out.bodyLength))
            return refuse(400, "Malformed Content-Length");
        lengthSeen = true;
        out.bodyLength = n;
    }
    // Checked before any of the body is waited for, so a large one is refused on its head alone.
    if (out.bodyLength > options.maxBodyBytes) return refuse(413, "Request body too large");
    const std::string connection = lower(r.header("connection"));
    // HTTP/1.1 stays open unless the client says close; HTTP/1.0 closes unless it asks for
    // keep-alive.
    out.keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                          : connection.find("keep-alive") != std::string::npos;
    out.expectContinue = out.bodyLength > 0 && lower(r.header("expect")) == "100-continue";
    return out;
}

// Holds all that the threads work on. Everything above the mutex belongs to the watcher once the
// threads run, except that workers also write to the wake descriptor, which stays the same until
// they are joined.
struct HttpServer::Impl {
    // A request goes Head, Body, Working, Writing, then back to Head on a kept connection or on to
    // Closing. A refusal jumps from Head straight to Writing.
    enum class Phase { Head, Body, Working, Writing, Closing };

    struct Connection {
        int fd = -1;
        // Unlike fd, which the system hands out again after a close, an id is not reused. Jobs and
        // answers carry it, so a late answer cannot reach a newer connection on the same
        // descriptor.
        std::uint64_t id = 0;
        std::string peer;
        Phase phase = Phase::Head;
        // May already hold the start of the next request, which stays here until the present one
        // is answered.
        std::string in;         // bytes read and not yet taken by a request
        std::size_t bodyLength = 0;
        HttpServerRequest request;
        std::string out;        // the answer on its way
        std::size_t outSent = 0;
        bool keepAlive = true;
        bool closeAfterWrite = false;
        // Counted when a request is handed to the workers, so it already includes the one being
        // answered.
        int served = 0;
        // Not looked at in Working: the time a handler takes is not limited here.
        double deadline = 0.0;  // the phase's end
        bool watchingWrite = false;
    };

    HttpServer& owner;
    int listener = -1;
    int epoll = -1;
    int wake = -1;  // eventfd: a worker finished, or stop
    std::thread watcher;
    std::vector<std::thread> workers;
    // Owns the connections. fdById is filled and erased together with it, so an id found there has
    // its entry here.
    std::unordered_map<int, std::unique_ptr<Connection>> byFd;
    std::unordered_map<std::uint64_t, int> fdById;
    std::map<std::string, int, std::less<>> perAddress;
    std::uint64_t nextId = 1;
    bool stopping = false;  // the watcher's own copy
    double listenerBackAt = 0.0;  // > 0: the listener is to be watched again then

    std::mutex mutex;  // guards what follows
    std::condition_variable work;
    std::deque<std::pair<std::uint64_t, HttpServerRequest>> jobs;
    std::deque<std::pair<std::uint64_t, HttpServerResponse>> done;
    bool quit = false;

    explicit Impl(HttpServer& o) : owner(o) {}

    const HttpServerOptions& options() const { return owner.options_; }

    void signal() {
        // An eventfd adds up what is written to it, so several signals before the watcher wakes
        // come out as a single read.
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
    }

    // ---- workers ----------------------------------------------------------------------

    void workerLoop() {
        for (;;) {
            std::pair<std::uint64_t, HttpServerRequest> job;
            {
                std::unique_lock lock(mutex);
                // The predicate covers work queued before the wait began. Since quit is tested
                // first on waking, jobs still in the queue at a stop are dropped.
                work.wait(lock, [this] { return quit || !jobs.empty(); });
                if (quit) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            HttpServerResponse r;
            try {
                // Runs without the lock, so the watcher and other workers carry on meanwhile. With
                // more than one worker the handler is called from several threads at once.
                r = owner.handler_(job.second);
            } catch (const std::exception&) {
                // An exception that left the thread's function would end the whole process, so it
                // becomes an answer.
                r = plain(500, "Internal error");
            }
            {
                std::lock_guard lock(mutex);
                // The answer must be queued before signal(): a watcher woken earlier could find
                // nothing and go back to sleep.
                done.emplace_back(job.first, std::move(r));
            }
            signal();
        }
    }

    // ---- connections ------------------------------------------------------------------

    void watch(Connection& c, bool forWrite) {
        epoll_event ev{};
        // One direction at a time. While an answer is being written the client's further bytes
        // wait in the socket.
        ev.events = forWrite ? EPOLLOUT : EPOLLIN;
        ev.data.fd = c.fd;
        ::epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &ev);
        c.watchingWrite = forWrite;
    }

    void close(int fd) {
        auto it = byFd.find(fd);
        if (it == byFd.end()) return;
        Connection& c = *it->second;
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        // The entry goes when its count reaches zero, so the map holds only addresses that are
        // connected now.
        if (auto a = perAddress.find(c.peer); a != perAddress.end() && --a->second <= 0) perAddress.erase(a);
        fdById.erase(c.id);
        // Destroys the connection, so c and every reference a caller holds to it are dead from
        // here on.
        byFd.erase(it);
    }

    // An answer from the watcher itself (a refusal of the request as sent): the
    // connection closes after it, since what follows in it cannot be trusted.
    void refuse(Connection& c, int status, std::string_view text) {
        HttpServerResponse r = plain(status, text);
        // Set before startWrite, which may send everything and even close the connection before it
        // returns; c must not be touched after it.
        c.keepAlive = false;
        startWrite(c, serialize(r, false), true);
    }

    void startWrite(Connection& c, std::string bytes, bool closeAfter) {
        c.phase = Phase::Writing;
        c.out = std::move(bytes);
        c.outSent = 0;
        c.closeAfterWrite = closeAfter;
        c.deadline = now() + options().writeIdleSeconds;
        // Tries to send at once, so a short answer usually needs no further turn of the loop. The
        // connection may be gone when this returns.
        flush(c);
    }

    // Writes what the socket takes now; true while the connection lives.
    bool flush(Connection& c) {
        while (c.outSent < c.out.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error here, where SIGPIPE
            // would end the process.
            const ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
            if (n > 0) {
                c.outSent += static_cast<std::size_t>(n);
                // Any progress renews the deadline, so it limits how long a client takes nothing,
                // not how long the whole answer lasts.
                c.deadline = now() + options().writeIdleSeconds;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The socket's buffer is full. The loop calls flush again when there is room, and
            // outSent marks where to go on.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!c.watchingWrite) watch(c, true);
                return true;
            }
            close(c.fd);
            return false;
        }
        // All out.
        if (c.closeAfterWrite || !c.keepAlive || c.served >= options().maxRequestsPerConnection) {
            // Our side of the conversation is over. What the client still sends (the rest of
            // a body refused) is read and dropped for a moment before the close: closed at
            // once with bytes unread, the connection would be reset, and the answer with it.
            ::shutdown(c.fd, SHUT_WR);
            c.phase = Phase::Closing;
            c.in.clear();
            c.deadline = now() + kLingerSeconds;
            watch(c, false);
            return true;
        }
        c.out.clear();
        c.phase = Phase::Head;
        c.deadline = now() + options().idleSeconds;
        // Needed even if writing was never watched, since parse switched all events off while the
        // request was in work.
        watch(c, false);
        // A request that came along behind the last one is already here.
        if (!c.in.empty()) return parse(c);
        return true;
    }

    // Moves the connection on with the bytes it has; true while it lives.
    bool parse(Connection& c) {
        // A refusal may close the connection, and `c` with it: only the descriptor is
        // looked at after one.
        const int fd = c.fd;
        if (c.phase == Phase::Head) {
            const std::size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                // No blank line yet: wait for more bytes while the head may still fit.
                if (c.in.size() <= options().maxHeadBytes) return true;
                refuse(c, 431, "Request head too large");
                return byFd.count(fd) != 0;
            }
            // The limit counts the blank line too. A whole head can arrive in one read, so its
            // size is checked again here.
            if (end + 4 > options().maxHeadBytes) {
                refuse(c, 431, "Request head too large");
                return byFd.count(fd) != 0;
            }
            if (!readHead(c, std::string_view(c.in).substr(0, end))) return byFd.count(fd) != 0;
            // Only after readHead, whose view points into these bytes. What remains is the body
            // and perhaps a next request.
            c.in.erase(0, end + 4);
            c.phase = Phase::Body;
            // The body has its own time from here, whatever the head took.
            c.deadline = now() + options().bodySeconds;
        }
        // Not an else: the body may have come with its head. A request without one has bodyLength
        // 0 and goes to the workers in this same call.
        if (c.phase == Phase::Body) {
            if (c.in.size() < c.bodyLength) return true;
            c.request.body = c.in.substr(0, c.bodyLength);
            c.in.erase(0, c.bodyLength);
            c.phase = Phase::Working;
            ++c.served;
            {
                std::lock_guard lock(mutex);
                // The job takes the request itself and only the id of its connection, because the
                // connection may be closed before a worker is done.
                jobs.emplace_back(c.id, std::move(c.request));
            }
            work.notify_one();
            // A moved-from request has no definite content, so it is made empty before the next
            // one.
            c.request = {};
            // Nothing more is read until this one is answered (no pipelining past one).
            epoll_event ev{};
            ev.events = 0;
            ev.data.fd = c.fd;
            ::epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &ev);
        }
        return true;
    }

    // The request line and headers; false once the connection has been refused.
    bool readHead(Connection& c, std::string_view head) {
        // The view reaches into c.in, which must not change until this returns.
        RequestHead h = readRequestHead(head, options());
        if (h.refusal != 0) {
            refuse(c, h.refusal, h.why);
            return false;
        }
        c.request = std::move(h.request);
        c.request.peer = c.peer;
        c.bodyLength = h.bodyLength;
        c.keepAlive = h.keepAlive;
        if (h.expectContinue) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            // Small enough to go at once; a client that cannot take it now gets the body's
            // deadline to send it regardless.
            [[maybe_unused]] ssize_t n = ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        }
        return true;
    }

    // Drops what comes until the client closes its side or the moment is over.
    void drain(Connection& c) {
        char buf[16384];
        // Reads until the socket is empty. A close by the client or an error ends the connection
        // early; otherwise the deadline set in flush does.
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            close(c.fd);
            return;
        }
    }

    void readable(Connection& c) {
        char buf[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                // What may still come is bounded: a head and its body at most.
                if (c.in.size() > options().maxHeadBytes + options().maxBodyBytes + sizeof buf) break;
                // A read that does not fill the buffer has most likely emptied the socket, which
                // saves a call. If not, epoll reports it again, since it is watched by level.
                if (static_cast<std::size_t>(n) < sizeof buf) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // close() destroys c, so parse must not follow.
            close(c.fd);  // the client went (0) or the connection broke
            return;
        }
        parse(c);
    }

    void accept() {
        // One event may stand for several waiting clients, so it accepts until the call fails,
        // normally because none is left; the listener does not block.
        for (;;) {
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the rest wait in the backlog. The listener is not
                    // watched for a moment, or it would wake the loop at once, for ever.
                    ::epoll_ctl(epoll, EPOLL_CTL_DEL, listener, nullptr);
                    listenerBackAt = now() + 0.1;
                }
                return;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string peer = peerText(a);
            // Asks count first, because perAddress[peer] alone would add an entry for a client
            // that may be turned away.
            const int fromThere = perAddress.count(peer) ? perAddress[peer] : 0;
            if (static_cast<int>(byFd.size()) >= options().maxConnections || fromThere >= options().maxPerAddress) {
                // Told at once, in one go or not at all, and closed: it holds nothing.
                const std::string busy = serialize(plain(503, "Too many connections; try again shortly"), false);
                [[maybe_unused]] ssize_t n = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->id = nextId++;
            c->peer = peer;
            // The head's time runs from here and is not renewed by bytes that arrive, so a client
            // sending one byte now and then does not hold its place for ever.
            c->deadline = now() + options().headSeconds;
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
                ::close(fd);
                continue;
            }
            // Counted only once epoll has taken the descriptor. From here on close() is what
            // undoes all three entries.
            ++perAddress[peer];
            fdById[c->id] = fd;
            byFd[fd] = std::move(c);
        }
    }

    void answered() {
        std::uint64_t count = 0;
        // Reset the counter before taking the answers. The other way round, an answer queued
        // between the two would have its signal wiped and wait for the next one.
        [[maybe_unused]] ssize_t n = ::read(wake, &count, sizeof count);
        std::deque<std::pair<std::uint64_t, HttpServerResponse>> ready;
        {
            std::lock_guard lock(mutex);
            ready.swap(done);
            if (quit) stopping = true;
        }
        for (auto& [id, response] : ready) {
            auto it = fdById.find(id);
            if (it == fdById.end()) continue;  // the client went meanwhile
            Connection& c = *byFd[it->second];
            // The same test as in flush, so the Connection header tells what will really happen.
            // With a limit of 100, the hundredth answer says close.
            const bool keep = c.keepAlive && c.served < options().maxRequestsPerConnection;
            startWrite(c, serialize(response, keep), !keep);
        }
    }

    void expire() {
        const double t = now();
        // Collected first, since close() erases from byFd and would break the loop over it.
        std::vector<int> late;
        for (auto& [fd, c] : byFd)
            if (c->phase != Phase::Working && t >= c->deadline) late.push_back(fd);
        for (int fd : late) {
            auto it = byFd.find(fd);
            if (it == byFd.end()) continue;
            Connection& c = *it->second;
            // A request begun and not finished in its time is told so; an idle kept-alive
            // connection, a client that takes no answer, or one done with, just goes.
            if ((c.phase == Phase::Head && !c.in.empty()) || c.phase == Phase::Body) {
                const std::string timeout = serialize(plain(408, "Request not received in time"), false);
                [[maybe_unused]] ssize_t n = ::send(fd, timeout.data(), timeout.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            close(fd);
        }
    }

    void run() {
        std::vector<epoll_event> events(256);
        while (!stopping) {
            // The pause that accept() took when descriptors ran out is over; clients waiting in
            // the backlog are reported at once.
            if (listenerBackAt > 0.0 && now() >= listenerBackAt) {
                listenerBackAt = 0.0;
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.fd = listener;
                ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &ev);
            }
            // Sleeps until the nearest deadline, but for about a second at most.
            double next = now() + 1.0;
            if (listenerBackAt > 0.0) next = std::min(next, listenerBackAt);
            for (auto& [fd, c] : byFd)
                if (c->phase != Phase::Working) next = std::min(next, c->deadline);
            // The cast cuts off the fraction, so one is added to avoid waking just before the
            // deadline: 50.4 ms left gives 51. A deadline already past gives 0 or 1.
            const int wait = std::max(0, static_cast<int>((next - now()) * 1000.0) + 1);
            const int n = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), wait);
            for (int i = 0; i < n && !stopping; ++i) {
                const int fd = events[static_cast<std::size_t>(i)].data.fd;
                if (fd == listener) {
                    accept();
                } else if (fd == wake) {
                    // May set stopping, which also ends the loop over this batch of events.
                    answered();
                } else if (auto it = byFd.find(fd); it != byFd.end()) {
                    // Found afresh for each event, because an earlier event of the same batch may
                    // have closed this connection.
                    Connection& c = *it->second;
                    const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
                    if (c.phase == Phase::Closing) drain(c);
                    else if (c.phase == Phase::Writing && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP))) flush(c);
                    else if ((c.phase == Phase::Head || c.phase == Phase::Body) && (what & (EPOLLIN | EPOLLERR | EPOLLHUP)))
                        readable(c);
                }
            }
            // Runs after every wait, also one that timed out without events.
            expire();
        }
        // Connections are closed here by the thread that owns them. Answers not yet written are
        // lost.
        std::vector<int> all;
        for (auto& [fd, c] : byFd) all.push_back(fd);
        for (int fd : all) close(fd);
    }
};

// Opens no socket and starts no thread; that is left to start().
HttpServer::HttpServer(HttpServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

HttpServer::~HttpServer() { stop(); }

// Returns the port in use, or -1 with the reason in *error if that is given. A server already
// running is stopped first, even if the new start then fails.
int HttpServer::start(const std::string& host, int port, std::string* error) {
    stop();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return -1;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // An empty host becomes null, which together with AI_PASSIVE means every local interface.
    if (int rc = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); rc != 0)
        return fail(std::string("cannot resolve ") + host + ": " + gai_strerror(rc));
    int fd = -1;
    std::string why = "no address to listen on";
    // Tries the addresses in turn and keeps the first that can be bound and listened on; if none
    // can, the last bind or listen error is the reason given.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Lets a restarted server take its port again while old connections on it are still timing
        // out.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            // Read before ::close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) return fail(why);

    // Asks the socket which port it got: with port 0 the system picks a free one.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                        : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);

    impl_ = std::make_unique<Impl>(*this);
    impl_->listener = fd;
    impl_->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    impl_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Both are watched before any thread runs, so the first client or the first finished job
    // already wakes the loop.
    for (int watched : {impl_->listener, impl_->wake}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = watched;
        ::epoll_ctl(impl_->epoll, EPOLL_CTL_ADD, watched, &ev);
    }
    // At least one worker, or requests would be queued and never answered.
    const int workers = std::max(1, options_.workers);
    for (int i = 0; i < workers; ++i) impl_->workers.emplace_back([this] { impl_->workerLoop(); });
    impl_->watcher = std::thread([this] { impl_->run(); });
    return port_;
}

// Does nothing if the server is not running, so it may be called again. It waits for handlers
// still at work, and must not be called from one: the worker would then join itself.
void HttpServer::stop() {
    if (!impl_) return;
    {
        // Set under the lock, or a worker that has just found quit false but is not yet waiting
        // would miss the notify and sleep on.
        std::lock_guard lock(impl_->mutex);
        impl_->quit = true;
    }
    impl_->work.notify_all();
    // The watcher sleeps in epoll_wait, not on the condition, so it needs its own wake-up;
    // answered() then sees quit.
    impl_->signal();
    impl_->watcher.join();
    // Only after these joins may the descriptors be closed: a worker that finishes late still
    // writes to wake.
    for (auto& t : impl_->workers) t.join();
    ::close(impl_->listener);
    ::close(impl_->wake);
    ::close(impl_->epoll);
    impl_.reset();
    port_ = -1;
}

}  // namespace server
