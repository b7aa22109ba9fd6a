// SPDX-License-Identifier: MIT
// The service's HTTP under its visitors, over real sockets on loopback: slow clients
// that never finish a request, many of them, from one address and from many; lengths
// that lie; bodies too large; and requests that keep their connection.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>
#include <vector>

#include "server/service.h"

using namespace server;
using Clock = std::chrono::steady_clock;

namespace {

// A connection to 127.0.0.1:port made from the loopback address `from` (the whole of
// 127/8 is this machine): what a test needs to be many clients at once.
class Client {
public:
    Client(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    bool send(std::string_view bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What comes back until the server closes, or a whole answer (by its length) when
    // `oneAnswer`, or `seconds` pass.
    std::string read(double seconds = 5.0, bool oneAnswer = false) {
        std::string in;
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            if (oneAnswer && whole(in)) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
        }
        return in;
    }
    // The server has closed this connection (or reset it).
    bool closed(double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
        }
        return false;
    }

private:
    static bool whole(const std::string& in) {
        const std::size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const std::size_t at = in.find("Content-Length: ");
        if (at == std::string::npos || at > end) return true;
        return in.size() >= end + 4 + std::stoul(in.substr(at + 16));
    }
    int fd_ = -1;
    bool connected_ = false;
};

int statusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
}

std::string bodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

struct HttpFixture : ::testing::Test {
    std::unique_ptr<Service> service;
    int port = 0;
    void start(HttpServerOptions http = {}, int recordsPerMinute = 10, std::size_t keepBest = 100,
               const std::string& file = ":memory:") {
        ServiceOptions o;
        o.secret = "S3CR3T";
        o.databaseFile = file;
        o.http = http;
        o.recordsPerMinute = recordsPerMinute;
        o.keepBest = keepBest;
        service = std::make_unique<Service>(o);
        port = service->start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
    }
    // One request on a connection of its own from `from`; the answer whole.
    std::string request(const std::string& method, const std::string& target, const std::string& body = "",
                        const char* from = "127.0.0.1") {
        Client c(port, from);
        std::string text = method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
        if (!body.empty() || method == "PUT" || method == "POST")
            text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        c.send(text + "\r\n" + body);
        return c.read();
    }
    int put(const std::string& key, const std::string& body, const char* from = "127.0.0.1") {
        return statusOf(request("PUT", "/ranking/Scene01/" + key + ".json?auth=S3CR3T", body, from));
    }
};

// A push key of the right shape for the n-th test record.
std::string keyFor(int n) {
    std::string k = "-NaaaaaaaaaaaaaaaaaA";
    const char* digits = engine::PushKeys::kAlphabet;
    k[17] = digits[(n / 4096) % 64];
    k[18] = digits[(n / 64) % 64];
    k[19] = digits[n % 64];
    return k;
}

}  // namespace

// The fault of old: four clients sending a byte every two seconds held the four workers,
// and nobody else was answered. A request is read whole before a worker sees it.
TEST_F(HttpFixture, SlowClientsNeverStopTheOthersBeingAnswered) {
    HttpServerOptions http;
    http.workers = 2;
    start(http);
    struct Case {
        const char* what;
        int slow;
        bool oneAddress;
    } cases[] = {{"four slow clients", 4, false}, {"forty from forty addresses", 40, false},
                 {"forty from one address", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<Client>> slow;
        for (int i = 0; i < c.slow; ++i) {
            const std::string from = "127.0.0." + std::to_string(c.oneAddress ? 2 : 10 + i);
            slow.push_back(std::make_unique<Client>(port, from.c_str()));
        }
        std::atomic<bool> done{false};
        std::thread trickle([&] {
            const std::string text = "GET /ranking/Scene01.json?auth=S3CR3T HTTP/1.1\r\nHost: x\r\n\r\n";
            for (std::size_t at = 0; at < text.size() && !done; ++at) {
                for (auto& s : slow) s->send(text.substr(at, 1));
                for (int i = 0; i < 25 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < 9; ++i) {
            const auto t0 = Clock::now();
            const std::string answer = request("GET", "/ranking/Scene01.json?auth=S3CR3T");
            const double took = std::chrono::duration<double>(Clock::now() - t0).count();
            EXPECT_EQ(statusOf(answer), 200) << answer;
            EXPECT_LT(took, 1.0);
        }
        done = true;
        trickle.join();
    }
}

TEST_F(HttpFixture, ARequestNotInWithinItsTimeIsCutOff) {
    HttpServerOptions http;
    http.headSeconds = 0.5;
    http.bodySeconds = 0.5;
    http.idleSeconds = 0.5;
    start(http);
    {
        Client head(port);
        head.send("GET /ranking/Scene01.json HTTP/1.1\r\n");
        const std::string answer = head.read(3.0);
        EXPECT_EQ(statusOf(answer), 408) << answer;
    }
    {
        Client body(port);
        body.send("PUT /ranking/Scene01/" + keyFor(1) + ".json?auth=S3CR3T HTTP/1.1\r\nContent-Length: 30\r\n\r\n{");
        EXPECT_EQ(statusOf(body.read(3.0)), 408);
    }
    {
        // A kept-alive connection with nothing more to say goes after its idle time.
        Client idle(port);
        idle.send("GET /ranking/Scene01.json?auth=S3CR3T HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(statusOf(idle.read(3.0, true)), 200);
        EXPECT_TRUE(idle.closed(3.0));
    }
    {
        // Opened and never used.
        Client silent(port);
        EXPECT_TRUE(silent.closed(3.0));
    }
}

TEST_F(HttpFixture, LengthsThatLieAndBodiesTooLargeAreRefusedAtOnce) {
    start();
    struct Case {
        const char* what;
        std::string head;
        int status;
    } cases[] = {
        {"a negative length", "Content-Length: -1\r\n", 400},
        {"a length that is not a number", "Content-Length: 12abc\r\n", 400},
        {"two lengths that differ", "Content-Length: 2\r\nContent-Length: 3\r\n", 400},
        {"a body past the cap", "Content-Length: 614400\r\n", 413},
        {"a chunked body", "Transfer-Encoding: chunked\r\n", 411},
        {"a folded header", "X-A: 1\r\n  folded\r\n", 400},
        {"a head past the cap", "X-Long: " + std::string(20000, 'a') + "\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t0 = Clock::now();
        Client client(port);
        client.send("PUT /ranking/Scene01/" + keyFor(2) + ".json?auth=S3CR3T HTTP/1.1\r\nHost: x\r\n" + c.head + "\r\n");
        const std::string answer = client.read(3.0);
        EXPECT_EQ(statusOf(answer), c.status) << answer;
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 1.0);
    }
    for (const char* line : {"GET\r\n", "GET /x\r\n", "GET /x HTTP/2.0\r\n", "G\x01T /x HTTP/1.1\r\n"}) {
        Client client(port);
        client.send(std::string(line) + "\r\n");
        EXPECT_GE(statusOf(client.read(3.0)), 400) << line;
    }
    EXPECT_TRUE(service->store().get({}).is_null());
}

TEST_F(HttpFixture, AConnectionCarriesOneRequestAfterAnother) {
    start();
    Client c(port);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.send("GET /ranking/Scene01.json?auth=S3CR3T HTTP/1.1\r\nHost: x\r\n\r\n"));
        const std::string answer = c.read(3.0, true);
        EXPECT_EQ(statusOf(answer), 200) << i;
        EXPECT_EQ(bodyOf(answer), "null");
        EXPECT_NE(answer.find("Connection: keep-alive"), std::string::npos);
    }
    // Two at once in one send: both answered, in order.
    ASSERT_TRUE(c.send("GET /ranking/Scene01.json?auth=S3CR3T HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /ranking/Scene01.json?auth=nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string both = c.read(3.0);
    EXPECT_EQ(statusOf(both), 200);
    EXPECT_NE(both.find("HTTP/1.1 401"), std::string::npos) << both;
    // A HEAD says the length of what a GET would send, and sends none of it.
    const std::string head = request("HEAD", "/ranking/Scene01.json?auth=S3CR3T");
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_NE(head.find("Content-Length: 4"), std::string::npos) << head;
    EXPECT_EQ(bodyOf(head), "");
}

// Only a ranking record of the right shape is stored: the fault of old let anyone with
// the page's key store a megabyte of anything, and two 600 KB records made a map's
// ranking larger than the game reads, for every player.
TEST_F(HttpFixture, OnlyRecordsOfTheRightShapeAreStored) {
    start({}, 0);
    const struct {
        const char* what;
        std::string body;
    } bad[] = {
        {"not JSON", "{\"name\": "},
        {"not an object", "[1, 2]"},
        {"a member more", R"({"name": "A", "score": 1, "x": 1})"},
        {"no score", R"({"name": "A"})"},
        {"an empty name", R"({"name": "", "score": 1})"},
        {"a name of 17 characters", R"({"name": "AAAAAAAAAAAAAAAAA", "score": 1})"},
        {"a 600 KB name", "{\"name\": \"" + std::string(600 << 10, 'A') + "\", \"score\": 1}"},
        {"a control character", "{\"name\": \"A\\nB\", \"score\": 1}"},
        {"a name that is a number", R"({"name": 7, "score": 1})"},
        {"a negative score", R"({"name": "A", "score": -1})"},
        {"a score past 2^31 - 1", R"({"name": "A", "score": 2147483648})"},
        {"a fraction", R"({"name": "A", "score": 1.5})"},
        {"a score as text", R"({"name": "A", "score": "1"})"},
        {"a nested record", R"({"name": {"a": 1}, "score": 1})"},
    };
    for (const auto& c : bad) EXPECT_GE(put(keyFor(3), c.body), 400) << c.what;
    // Nowhere but a map's records, and only under a key of the right shape.
    const std::string good = R"({"name": "ÇÃO ZÉ 16 LETRAS", "score": 2147483647})";
    for (const char* target : {"/ranking.json", "/ranking/Scene01/abc.json", "/other/Scene01/-NaaaaaaaaaaaaaaaaaAB.json",
                               "/ranking/Scene01/-NaaaaaaaaaaaaaaaaaAB/name.json"})
        EXPECT_EQ(statusOf(request("PUT", std::string(target) + "?auth=S3CR3T", good)), 400) << target;
    EXPECT_EQ(statusOf(request("POST", "/elsewhere.json?auth=S3CR3T", good)), 400);
    EXPECT_TRUE(service->store().get({}).is_null());
    EXPECT_EQ(put(keyFor(3), good), 200);
    EXPECT_EQ(service->store().get({"ranking", "Scene01"}).size(), 1u);
}

// A record is written once: the same one again is a client's retry and is answered as
// the first was; another one under its key would replace someone's score, and is not.
TEST_F(HttpFixture, ARecordIsWrittenOnce) {
    start({}, 0);
    const std::string mine = R"({"name": "MEU", "score": 40})";
    const std::string answer = request("PUT", "/ranking/Scene01/" + keyFor(4) + ".json?auth=S3CR3T", mine);
    EXPECT_EQ(statusOf(answer), 200);
    EXPECT_EQ(nlohmann::json::parse(bodyOf(answer)), nlohmann::json::parse(mine));
    EXPECT_EQ(put(keyFor(4), R"({"score": 40, "name": "MEU"})"), 200);
    EXPECT_EQ(put(keyFor(4), R"({"name": "OUTRO", "score": 9999})"), 403);
    auto node = service->store().get({"ranking", "Scene01"});
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node[keyFor(4)]["name"], "MEU");
}

// A flood from one address stores its quota and no more, and every player's ranking
// still reads; the disk grows by what was stored, not by what was sent.
TEST_F(HttpFixture, AFloodFromOneAddressIsCapped) {
    const auto dir = std::filesystem::temp_directory_path() / ("zb_flood_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto onDisk = [&dir] {
        std::uintmax_t total = 0;
        for (auto& f : std::filesystem::directory_iterator(dir)) total += f.file_size();
        return total;
    };
    start({}, 10, 100, (dir / "ranking.sqlite3").string());
    const std::uintmax_t before = onDisk();
    int stored = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        const int status = put(keyFor(100 + i), R"({"name": "FLOOD", "score": 5})", "127.0.0.3");
        stored += status == 200 ? 1 : 0;
        refused += status == 429 ? 1 : 0;
    }
    EXPECT_EQ(stored, 10);
    EXPECT_EQ(refused, 990);
    // What was refused wrote nothing: the file and its log grew by ten small records'
    // pages (a thousand would be megabytes).
    EXPECT_LT(onDisk() - before, std::uintmax_t{10} * 4 * 4096 + 8192);
    // A retry of a stored one is no new record: not refused.
    EXPECT_EQ(put(keyFor(100), R"({"name": "FLOOD", "score": 5})", "127.0.0.3"), 200);
    // Another address is not held up by it, and the ranking reads.
    EXPECT_EQ(put(keyFor(5000), R"({"name": "OUTRO", "score": 6})", "127.0.0.4"), 200);
    const std::string read = request("GET", "/ranking/Scene01.json?auth=S3CR3T");
    EXPECT_EQ(statusOf(read), 200);
    EXPECT_EQ(nlohmann::json::parse(bodyOf(read)).size(), 11u);
    service.reset();
    std::filesystem::remove_all(dir);
}

// A map keeps its best records: the node never grows past what the game reads.
TEST_F(HttpFixture, AMapKeepsItsBestRecords) {
    start({}, 0, 100);
    for (int i = 0; i < 150; ++i) ASSERT_EQ(put(keyFor(i), R"({"name": "P", "score": )" + std::to_string(i % 75) + "}"), 200);
    auto node = service->store().get({"ranking", "Scene01"});
    ASSERT_EQ(node.size(), 100u);
    int lowest = 1 << 30, atLowest = 0;
    for (auto& [key, record] : node.items()) lowest = std::min(lowest, record["score"].get<int>());
    for (auto& [key, record] : node.items()) atLowest += record["score"] == lowest ? 1 : 0;
    // 150 records, scores 0..74 twice each: the best 100 are 25..74 twice.
    EXPECT_EQ(lowest, 25);
    EXPECT_EQ(atLowest, 2);
    // A worse one than all of them is answered as stored, and gone at once.
    EXPECT_EQ(put(keyFor(900), R"({"name": "BAIXO", "score": 1})"), 200);
    EXPECT_EQ(service->store().get({"ranking", "Scene01"}).size(), 100u);
    EXPECT_FALSE(service->store().get({"ranking", "Scene01"}).contains(keyFor(900)));
}

// One address holds at most its share of the connections; one over is told so at once.
TEST_F(HttpFixture, OneAddressHoldsAtMostItsShareOfConnections) {
    HttpServerOptions http;
    http.maxPerAddress = 3;
    start(http);
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<Client>(port, "127.0.0.5"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Client over(port, "127.0.0.5");
    EXPECT_EQ(statusOf(over.read(2.0)), 503);
    EXPECT_EQ(statusOf(request("GET", "/ranking/Scene01.json?auth=S3CR3T", "", "127.0.0.6")), 200);
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(statusOf(request("GET", "/ranking/Scene01.json?auth=S3CR3T", "", "127.0.0.5")), 200);
}
