// SPDX-License-Identifier: MIT
#pragma once
// A scripted HTTP server on 127.0.0.1 (a free port) for tests, and helpers to run an
// engine's frames until something has arrived.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/engine.h"

namespace zbtest {

class Loopback {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit Loopback(Handler handler) : handler_(std::move(handler)) {
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        server_.set_keep_alive_max_count(1);  // so stop() never waits on an idle connection
        auto route = [this](const httplib::Request& req, httplib::Response& res) {
            ++hits_;
            handler_(req, res);
        };
        server_.Get(".*", route);
        server_.Post(".*", route);
        server_.Put(".*", route);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before it listens would be missed.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Loopback() { stop(); }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    void stop() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits() const { return hits_; }

private:
    Handler handler_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> hits_{0};
};

// A port nothing listens on (bound once, then let go).
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Runs frames, a millisecond apart in real time, until `done` or the deadline.
inline bool framesUntil(engine::Engine& e, const std::function<bool()>& done, double seconds = 10.0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        e.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zbtest
