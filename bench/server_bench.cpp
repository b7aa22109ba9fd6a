// SPDX-License-Identifier: MIT
// The ranking service under load, timed from the client's side over real sockets on
// loopback: requests answered per second, and how long they took, for reads of a map's
// ranking (its best 100 records) and for sends of new records, by 1, 50 and 500 clients
// at once, each on a kept-alive connection of its own and from a loopback address of
// its own (the whole of 127/8 is this machine), alone and beside 40 slow clients that
// send one byte every two seconds and never finish a request.
//
//   zamborel-server-bench [--seconds S] [--clients 1,50,500] [--slow 0,40] [--workers N]
//
// The service runs in this process, on a database file in a temporary folder, as
// zamborel-server runs it (every answered send is on the disk), with no quota per
// address: a load test from few addresses is what a quota is there to stop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/push_key.h"
#include "server/service.h"

namespace {

using Clock = std::chrono::steady_clock;

// One connection from one loopback address, kept open across requests.
class Connection {
public:
    Connection(int port, const std::string& from) : port_(port), from_(from) { open(); }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends one request and reads its whole answer; the status, 0 when the connection broke.
    int exchange(const std::string& request) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0) open();
            if (fd_ >= 0 && sendAll(request)) {
                const int status = readAnswer();
                if (status > 0) return status;
            }
            close();  // a kept-alive connection the server closed: once more on a new one
        }
        return 0;
    }

private:
    void open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from_.c_str(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) close();
        in_.clear();
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool sendAll(const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = ::send(fd_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    int readAnswer() {
        char buf[16384];
        for (;;) {
            const std::size_t end = in_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = in_.find("Content-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(in_.substr(at + 16));
                if (in_.size() >= end + 4 + length) {
                    const int status = std::atoi(in_.c_str() + 9);
                    const bool closing = in_.find("Connection: close") < end;
                    in_.erase(0, end + 4 + length);
                    if (closing) close();
                    return status;
                }
            }
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return 0;
            in_.append(buf, static_cast<std::size_t>(n));
        }
    }

    int port_;
    std::string from_;
    int fd_ = -1;
    std::string in_;
};

std::string address(int block, int n) {
    return "127." + std::to_string(block) + "." + std::to_string(1 + n / 250) + "." + std::to_string(2 + n % 250);
}

struct Result {
    double perSecond = 0;
    double p50Ms = 0, p99Ms = 0;
    int failed = 0;
};

Result run(int port, bool sends, int clients, int slow, double seconds) {
    std::atomic<bool> stop{false};
    // The slow ones: a byte every two seconds of a request that would take minutes.
    std::thread trickler([&] {
        std::vector<int> fds;
        auto open = [&](int i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, address(2, i).c_str(), &local.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            return fd;
        };
        for (int i = 0; i < slow; ++i) fds.push_back(open(i));
        const std::string text = "GET /ranking/Scene01.json?auth=BENCH HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                                 std::string(4000, 'a') + "\r\n\r\n";
        std::size_t at = 0;
        while (!stop) {
            for (int i = 0; i < slow; ++i) {
                // Cut off by the server at its deadline: straight back, as an attacker would.
                if (::send(fds[static_cast<std::size_t>(i)], text.data() + at % text.size(), 1, MSG_NOSIGNAL) != 1) {
                    ::close(fds[static_cast<std::size_t>(i)]);
                    fds[static_cast<std::size_t>(i)] = open(i);
                }
            }
            ++at;
            for (int t = 0; t < 200 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int fd : fds) ::close(fd);
    });
    // Let the slow ones take their places first.
    if (slow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));

    std::vector<std::vector<double>> took(static_cast<std::size_t>(clients));
    std::vector<int> failures(static_cast<std::size_t>(clients), 0);
    std::atomic<bool> measuring{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Connection conn(port, address(1, c));
            engine::PushKeys keys;
            const std::string get = "GET /ranking/Scene01.json?auth=BENCH HTTP/1.1\r\nHost: x\r\n\r\n";
            auto& mine = took[static_cast<std::size_t>(c)];
            while (!stop) {
                std::string request = get;
                if (sends) {
                    const std::string body = "{\"name\": \"C" + std::to_string(c) + "\", \"score\": " +
                                             std::to_string(static_cast<int>(mine.size() % 5000)) + "}";
                    request = "PUT /ranking/Scene01/" + keys.next(engine::PushKeys::nowMs()) +
                              ".json?auth=BENCH HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                }
                const auto t0 = Clock::now();
                const int status = conn.exchange(request);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (!measuring) continue;
                if (status == 200) mine.push_back(ms);
                else ++failures[static_cast<std::size_t>(c)];
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm up
    measuring = true;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    for (auto& t : threads) t.join();
    trickler.join();

    std::vector<double> all;
    Result r;
    for (std::size_t c = 0; c < took.size(); ++c) {
        all.insert(all.end(), took[c].begin(), took[c].end());
        r.failed += failures[c];
    }
    std::sort(all.begin(), all.end());
    r.perSecond = static_cast<double>(all.size()) / elapsed;
    if (!all.empty()) {
        r.p50Ms = all[all.size() / 2];
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

std::vector<int> numbers(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::stoi(part));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3.0;
    std::vector<int> clientCounts = {1, 50, 500};
    std::vector<int> slowCounts = {0, 40};
    int workers = 8;
    for (int i = 1; i < argc; i += 2) {
        std::string flag = argv[i];
        if (i + 1 == argc) flag.clear();  // a flag without its value
        if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (flag == "--clients") clientCounts = numbers(argv[i + 1]);
        else if (flag == "--slow") slowCounts = numbers(argv[i + 1]);
        else if (flag == "--workers") workers = std::atoi(argv[i + 1]);
        else {
            std::cerr << "usage: zamborel-server-bench [--seconds S] [--clients 1,50,500] [--slow 0,40] [--workers N]\n";
            return 2;
        }
    }
    // Both ends of every connection are this process's descriptors: 500 clients and 40
    // slow ones are past the usual soft limit of 1024.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const auto folder = std::filesystem::temp_directory_path() / ("zb_server_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::printf("| requests | clients | slow clients | answered/s | median ms | 99th pct ms | failed |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const bool sends : {false, true}) {
        for (int clients : clientCounts) {
            for (int slow : slowCounts) {
                std::filesystem::remove(folder / "ranking.sqlite3");
                server::ServiceOptions o;
                o.secret = "BENCH";
                o.databaseFile = (folder / "ranking.sqlite3").string();
                o.recordsPerMinute = 0;
                o.threads = workers;
                server::Service service(o);
                for (int i = 0; i < 100; ++i)
                    service.store().pushRecord("Scene01", {"P" + std::to_string(i), 1000 - i}, o.keepBest);
                const int port = service.start("127.0.0.1", 0);
                if (port <= 0) {
                    std::cerr << "zamborel-server-bench: the service cannot listen\n";
                    return 1;
                }
                const Result r = run(port, sends, clients, slow, seconds);
                std::printf("| %s | %d | %d | %.0f | %.2f | %.2f | %d |\n", sends ? "sends (PUT)" : "reads (GET)",
                            clients, slow, r.perSecond, r.p50Ms, r.p99Ms, r.failed);
                std::fflush(stdout);
                service.stop();
            }
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
