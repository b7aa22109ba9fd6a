// SPDX-License-Identifier: MIT
#pragma once
// A proxy on 127.0.0.1 (a free port) in front of a real service, for tests of what the
// game does when the way to the service fails: each request is read whole, and a test's
// rule decides, from its method and target, what becomes of it. It may reach the
// service and have its answer passed back, or lost (the connection closed after the
// service did the work), or replaced by another (a proxy's 502, a 204, a captive
// portal's redirect or page); or never reach the service at all. One request per
// connection, as the game's clients send them.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zbtest {

class FaultProxy {
public:
    enum class Fate {
        Pass,          // to the service and back
        LoseAnswer,    // to the service; the connection is closed before its answer
        Replace,       // to the service; another answer comes back instead
        Instead,       // not to the service; another answer comes back
        Unanswered,    // not to the service; the connection is closed
    };
    struct Rule {
        Fate fate = Fate::Pass;
        std::string answer;  // the whole HTTP answer for Replace and Instead
        int delayMs = 0;     // before anything goes back
    };
    using Decide = std::function<Rule(const std::string& method, const std::string& target)>;

    FaultProxy(int servicePort, Decide decide) : servicePort_(servicePort), decide_(std::move(decide)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 64);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~FaultProxy() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
        std::lock_guard lock(mutex_);
        for (auto& t : workers_) t.join();
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Requests seen, and of them those that reached the service.
    int seen() const { return seen_; }
    int forwarded() const { return forwarded_; }

    // A whole answer with a body of `type`.
    static std::string answer(int status, const std::string& reason, const std::string& type, const std::string& body,
                              const std::string& extraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
               "Connection: close\r\n\r\n" + body;
    }

private:
    // The request's head and its Content-Length worth of body; empty when it broke off.
    static std::string readRequest(int fd) {
        std::string in;
        char buf[8192];
        std::size_t headEnd = std::string::npos;
        std::size_t want = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                headEnd = in.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    headEnd += 4;
                    want = headEnd;
                    std::string head = in.substr(0, headEnd);
                    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    if (auto at = head.find("content-length:"); at != std::string::npos)
                        want += std::stoul(head.substr(at + 15));
                }
            }
            if (headEnd != std::string::npos && in.size() >= want) return in;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) return {};
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return {};
            in.append(buf, static_cast<std::size_t>(n));
        }
    }
    static void sendAll(int fd, const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    // The service's whole answer (it closes the connection after it).
    std::string forward(const std::string& request) {
        ++forwarded_;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(servicePort_));
        std::string out;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            // One request per connection, whatever the client asked for.
            std::string sent = request;
            if (auto at = sent.find("\r\n"); at != std::string::npos) sent.insert(at + 2, "Connection: close\r\n");
            sendAll(fd, sent);
            char buf[8192];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 10000) <= 0) break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                out.append(buf, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        return out;
    }
    void serve(int fd) {
        const std::string request = readRequest(fd);
        if (!request.empty()) {
            ++seen_;
            const std::string line = request.substr(0, request.find("\r\n"));
            const std::string method = line.substr(0, line.find(' '));
            const std::size_t t = line.find(' ') + 1;
            const std::string target = line.substr(t, line.rfind(' ') - t);
            const Rule rule = decide_(method, target);
            std::string back;
            if (rule.fate == Fate::Pass || rule.fate == Fate::LoseAnswer || rule.fate == Fate::Replace)
                back = forward(request);
            if (rule.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule.delayMs));
            if (rule.fate == Fate::Replace || rule.fate == Fate::Instead) back = rule.answer;
            if (rule.fate != Fate::LoseAnswer && rule.fate != Fate::Unanswered) sendAll(fd, back);
        }
        ::close(fd);
    }
    void run() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    int servicePort_;
    Decide decide_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> seen_{0};
    std::atomic<int> forwarded_{0};
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::thread thread_;
};

}  // namespace zbtest
