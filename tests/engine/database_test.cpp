// SPDX-License-Identifier: MIT
// The database client and its queues over real HTTP on loopback: addresses, reads and
// pushes, retries one second apart at most three times, then silence.
#include "engine/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "server/service.h"
#include "tests/support/loopback.h"
#include "tests/support/quiet_engine.h"

using namespace engine;
using namespace engine::database;
using zbtest::Loopback;

// Addresses and keys are checked first, as plain text without a network. The other tests send real
// HTTP to a server on this machine, either the real service or a Loopback whose handler plays out
// one kind of answer and counts its hits. They share one course: build a Reference, attach
// callbacks, add requests to a queue, then run engine frames until the queues are gone and look at
// callbacks and hits. Requests advance with those frames, so a test that only slept would see no
// retry, and handlers run outside the test's thread, so what they record is guarded by a mutex.
TEST(DatabaseReference, LocationsKeepHostAndPathWithoutEmptySegments) {
    const struct {
        const char* address;
        const char* key;  // nullptr: the root itself
        const char* scheme;
        const char* location;
    } cases[] = {
        {"https://db.example/ranking/Scene01", nullptr, "https", "db.example/ranking/Scene01"},
        {"https://db.example/ranking", "Scene01/", "https", "db.example/ranking/Scene01"},
        {"http://127.0.0.1:5000//ranking/", "/Scene01//", "http", "127.0.0.1:5000/ranking/Scene01"},
        {"db.example/ranking/", nullptr, "https", "db.example/ranking"},
        {"https://db.example/ranking/", "", "https", "db.example/ranking"},
    };
    for (auto& c : cases) {
        Reference root(c.address, "S");
        // nullptr uses the root as it is, while "" goes through child() and must leave the
        // location unchanged. In the third row "//ranking/" and "/Scene01//" join to
        // "/ranking/Scene01": empty segments vanish wherever they stand. An address without a
        // scheme gets https.
        Reference ref = c.key ? root.child(c.key) : root;
        EXPECT_EQ(ref.scheme(), c.scheme) << c.address;
        EXPECT_EQ(ref.location(), c.location) << c.address;
    }
    Reference scene = Reference("https://db.example/ranking", "S3").child("Scene01/");
    EXPECT_EQ(scene.restUrl(""), "https://db.example/ranking/Scene01/.json?auth=S3");
    // The caller's own query comes first and the secret is joined with "&"; without a query, as
    // above, auth follows the "?" directly.
    EXPECT_EQ(scene.restUrl("print=pretty"), "https://db.example/ranking/Scene01/.json?print=pretty&auth=S3");
    // A secret is a query value like any other: it cannot add parameters.
    EXPECT_EQ(Reference("https://h", "a&b=c").restUrl(""), "https://h/.json?auth=a%26b%3Dc");
    // An empty secret leaves the auth parameter out altogether rather than sending it empty.
    EXPECT_EQ(Reference("https://h/x", "").restUrl("print=pretty"), "https://h/x/.json?print=pretty");
}

TEST(DatabaseReference, ChildrenTakeOverTheReadCallbacks) {
    Reference root("https://h/ranking", "S");
    int calls = 0;
    root.addReadSuccess([&](const Reference&, const Snapshot&) { ++calls; });
    Reference child = root.child("Scene01");
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(child.readSuccess().size(), 1u);
    // No request is made: the callback the child took over is called by hand, and the counter
    // captured at the root shows that it is the same one.
    child.readSuccess()[0](child, Snapshot{"null"});
    EXPECT_EQ(calls, 1);
}

TEST(DatabaseKeys, EveryNameIsOneKeyOfItsOwn) {
    // Each pair is a name and its key. The percent sign is escaped too, which keeps names apart:
    // "A/B" becomes "A%2FB", and a name that already reads "A%2FB" becomes "A%252FB".
    const std::pair<const char*, const char*> cases[] = {
        {"Scene01", "Scene01"},   {"A/B", "A%2FB"},     {"A?B", "A?B"},         {"A#B", "A%23B"},
        {"..", "%2E%2E"},         {"%2F", "%252F"},     {"A B", "A B"},          {"a.b$c[d]", "a%2Eb%24c%5Bd%5D"},
        {"ÇÃO", "ÇÃO"},           {"\t", "%09"},
    };
    for (auto& [name, key] : cases) {
        EXPECT_EQ(encodeKey(name), key) << name;
        // A key is escaped once more for the address, so its own percent signs survive the trip:
        // decoding the segment once must give back "A%2FB", not "A/B". A bare slash here would
        // split one name into two path levels.
        EXPECT_EQ(pathSegment(name).find('/'), std::string::npos) << name;
        std::string decoded;
        ASSERT_TRUE(percentDecode(pathSegment(name), decoded));
        EXPECT_EQ(decoded, key) << name;
    }
    EXPECT_NE(encodeKey("A/B"), encodeKey("A%2FB"));
}

namespace {

// Each test gets a fresh engine, so queues and a secret source set in one test do not reach the
// next.
struct DatabaseFixture : ::testing::Test {
    Engine e{quiet()};
    void SetUp() override { e.setHttp(makeCurlHttpClient()); }
    // Returns whether done() came true in time. Callers assert it, so a wait that runs out fails
    // the test instead of letting it go on with half the answers.
    bool until(const std::function<bool()>& done, double seconds = 10.0) { return zbtest::framesUntil(e, done, seconds); }
    // Runs n frames (n/60 s of unscaled time), a little real time apart.
    void frames(int n) {
        // Engine time and real time part ways here: 80 frames are about 1.33 s to the queues'
        // retry delay but may take little more than 80 ms on the clock. The pause gives the
        // sockets and server threads a chance to work between frames.
        for (int i = 0; i < n; ++i) {
            e.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

}  // namespace

TEST_F(DatabaseFixture, ReadsAndPushesReachTheService) {
    server::ServiceOptions o;
    o.secret = "S3CR3T";
    server::Service service(o);
    int port = service.start();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    Reference root(url + "/ranking", "S3CR3T");
    Reference node = root.child("Scene01/");
    auto& pushQueue = e.database().makeQueue();
    // The raw string holds JSON escapes, so the stored name is A"B\C. A quote or backslash
    // mishandled on the way would show when it is read back below.
    pushQueue.addPush(node, R"({"name": "A\"B\\C", "score": 7})");
    // The read below goes into another queue, and order is kept only within one queue, so the push
    // has to be finished before the read is added.
    ASSERT_TRUE(until([&] { return e.database().pendingRequests() == 0; }));

    std::vector<std::string> bodies;
    Reference reader(url + "/ranking/Scene01", "S3CR3T");
    reader.addReadSuccess([&](const Reference& sender, const Snapshot& s) {
        EXPECT_EQ(sender.location(), "127.0.0.1:" + std::to_string(port) + "/ranking/Scene01");
        bodies.push_back(s.rawJson);
    });
    e.database().makeQueue().addRead(reader, "print=pretty");
    ASSERT_TRUE(until([&] { return !bodies.empty(); }));
    auto j = nlohmann::ordered_json::parse(bodies[0]);
    // Checked before begin() is used, since an empty object has no first entry. The key is not
    // known in advance: the service makes it up for a push, and only its length is checked.
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j.begin().key().size(), 20u);
    EXPECT_EQ(j.begin().value()["name"], "A\"B\\C");
    EXPECT_EQ(j.begin().value()["score"], 7);
    // Pretty printing came through.
    EXPECT_NE(bodies[0].find('\n'), std::string::npos);

    // A wrong secret is a failure: no callback, ever.
    bodies.clear();
    Reference wrong(url + "/ranking/Scene01", "nope");
    wrong.addReadSuccess([&](const Reference&, const Snapshot& s) { bodies.push_back(s.rawJson); });
    e.database().makeQueue().addRead(wrong);
    // The queue disappears once its request has been given up, so an empty list of bodies
    // afterwards means refused, not still waiting.
    ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }, 15.0));
    EXPECT_TRUE(bodies.empty());
}

TEST_F(DatabaseFixture, AFailedRequestIsRetriedASecondApartThreeTimesThenDropped) {
    std::mutex m;
    std::vector<double> times;
    Loopback down([&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m);
        // The value is never used; only the number of entries matters, one for each request that
        // arrived.
        times.push_back(0);
        res.status = 503;
    });
    Reference ref(down.url("/ranking/Scene01"), "S");
    int reads = 0;
    ref.addReadSuccess([&](const Reference&, const Snapshot&) { ++reads; });
    // Starts at once, allows 3 retries after the first try and waits 1.0 s between them.
    auto& q = e.database().makeQueue({true, 3, 1.0});
    q.addRead(ref);
    std::vector<double> sentAt;  // unscaled time at which each try reached the service
    // Checked as the frames run: for each arrival not yet noted, the current engine time is
    // stored. The handler cannot do this itself, as it runs on a server thread.
    ASSERT_TRUE(until([&] {
        std::lock_guard lock(m);
        while (sentAt.size() < times.size()) sentAt.push_back(e.time().unscaledTime);
        return e.database().queueCount() == 0;
    }, 20.0));
    EXPECT_EQ(down.hits(), 4);  // the first try and three more
    EXPECT_EQ(reads, 0);
    // An arrival is only noticed at a frame, so a gap can measure slightly less than the full
    // second; 0.05 s of slack is three frames.
    for (std::size_t i = 1; i < sentAt.size(); ++i) EXPECT_GE(sentAt[i] - sentAt[i - 1], 0.95) << i;
    // Nothing more comes later.
    frames(150);
    // The 150 frames are 2.5 s of engine time, more than two retry delays, so a request still
    // alive would have been sent again.
    EXPECT_EQ(down.hits(), 4);
}

TEST_F(DatabaseFixture, AServiceThatIsDownAndThenComesUpGetsTheRequest) {
    // Nothing listens on this port, so the first tries fail at the connection, without any HTTP
    // answer.
    const int port = zbtest::closedPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    server::ServiceOptions o;
    o.secret = "S";
    server::Service service(o);

    std::vector<std::string> bodies;
    Reference ref(url + "/ranking/Scene01", "S");
    ref.addReadSuccess([&](const Reference&, const Snapshot& s) { bodies.push_back(s.rawJson); });
    e.database().makeQueue().addRead(ref);
    e.database().makeQueue().addPush(Reference(url + "/ranking", "S").child("Scene01/"), R"({"name": "X", "score": 3})");
    // Two failed tries each, then the service is there for the third.
    frames(80);
    // 80 frames are about 1.33 s, which leaves room for the tries at 0 s and 1 s but not for the
    // one at 2 s. The service must start within that gap.
    EXPECT_TRUE(bodies.empty());
    // Another process may have taken the port since it was picked. That says nothing about the
    // queues, so the test is skipped, not failed.
    if (service.start("127.0.0.1", port) != port) GTEST_SKIP() << "the port was taken meanwhile";
    ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }, 15.0));
    ASSERT_EQ(bodies.size(), 1u);
    // The push got there too (the read may have come before it).
    auto stored = service.store().get({"ranking", "Scene01"});
    // Exactly one record: the failed tries left nothing behind and the successful one was not
    // repeated.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.begin().value()["name"], "X");
}

TEST_F(DatabaseFixture, AQueueRunsItsRequestsInOrder) {
    std::mutex m;
    std::vector<std::string> order;
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        order.push_back(req.method + " " + req.path);
        // The POST is answered with a name because a push without one counts as not stored and is
        // tried again, which would put a second POST into the order.
        res.set_content(req.method == "POST" ? R"({"name": "-Nabc"})" : "null", "application/json");
    });
    Reference a(server.url("/a"), ""), b(server.url("/b"), "");
    // false keeps the queue from starting by itself, so all three requests are lined up before the
    // first is sent.
    auto& q = e.database().makeQueue({false, 3, 1.0});
    q.addRead(a);
    q.addPush(b, "{}");
    q.addRead(b);
    frames(5);
    EXPECT_EQ(server.hits(), 0);  // not started yet
    q.start();
    ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }));
    // Reads and pushes share one line: the push to /b stays between the two reads instead of being
    // grouped by kind or address.
    EXPECT_EQ(order, (std::vector<std::string>{"GET /a/.json", "POST /b/.json", "GET /b/.json"}));
}

// Only an answer that shows the database did the write counts; a refusal is not tried
// again, anything else once more (the queue's one retry here), then dropped.
TEST_F(DatabaseFixture, AWriteSaysItWasStoredOnlyWhenTheAnswerShowsIt) {
    // hits tells the two failures apart: 1 is a refusal that was taken as final, 2 is the first
    // try and the one retry. The set answered with score before name still counts, so records are
    // compared as JSON values and not as text. The 302 and the 503 carry the right record and fail
    // all the same: status and body both have to fit.
    struct Case {
        const char* what;
        bool set;  // a set (PUT) of the record, else a push (POST)
        int status;
        const char* type;
        const char* body;
        int stored;
        int hits;
    } cases[] = {
        {"push answered with its name", false, 200, "application/json", R"({"name": "-Nabc"})", 1, 1},
        {"push answered without one", false, 200, "application/json", "{}", 0, 2},
        {"push answered null", false, 200, "application/json", "null", 0, 2},
        {"set answered with the record", true, 200, "application/json", R"({"score":7,"name":"A"})", 1, 1},
        {"set answered with another record", true, 200, "application/json", R"({"name":"A","score":8})", 0, 2},
        {"a 204", true, 204, "text/plain", "", 0, 2},
        {"a captive portal's redirect", true, 302, "text/html", R"({"name":"A","score":7})", 0, 2},
        {"a page with 200", true, 200, "text/html", "<html>login</html>", 0, 2},
        {"a 503", true, 503, "application/json", R"({"name":"A","score":7})", 0, 2},
        {"refused: 400", true, 400, "application/json", R"({"error": "Invalid data"})", 0, 1},
        {"refused: 401", false, 401, "application/json", R"({"error": "Permission denied"})", 0, 1},
        {"refused: 403", true, 403, "application/json", R"({"error": "Permission denied"})", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so hits() starts from zero.
        Loopback server([&](const httplib::Request& req, httplib::Response& res) {
            EXPECT_EQ(req.method, c.set ? "PUT" : "POST");
            res.status = c.status;
            res.set_content(c.body, c.type);
        });
        int stored = 0;
        Reference ref(server.url("/ranking/Scene01/-Nabc"), "S");
        // A delay of 0.0 lets the retry follow without waiting a second in each case.
        auto& q = e.database().makeQueue({true, 1, 0.0});
        if (c.set) q.addSet(ref, R"({"name": "A", "score": 7})", [&] { ++stored; });
        else q.addPush(ref, R"({"name": "A", "score": 7})", [&] { ++stored; });
        ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(server.hits(), c.hits);
    }
}

// A read is answered by a JSON text with 200; anything else is retried and, once the
// tries are used up, said to the read's failure callbacks.
TEST_F(DatabaseFixture, AReadThatGetsNoUsableAnswerSaysSo) {
    // "null" is a good answer, meaning there is nothing at that place, and reaches the success
    // callbacks. "<html>" is sent as application/json, so it is the body that fails, not its
    // label.
    struct Case {
        int status;
        const char* body;
        bool read;
        int hits;
    } cases[] = {{200, R"({"-Na": {"name": "A", "score": 1}})", true, 1}, {200, "null", true, 1},
                 {200, "<html>", false, 2},  {204, "", false, 2},
                 {302, "{}", false, 2},      {401, R"({"error": "Permission denied"})", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        Loopback server([&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        int reads = 0, failures = 0;
        Reference ref(server.url("/ranking/Scene01"), "S");
        ref.addReadSuccess([&](const Reference&, const Snapshot&) { ++reads; });
        ref.addReadFailure([&](const Reference& sender) {
            EXPECT_EQ(sender.location(), ref.location());
            ++failures;
        });
        // child("") points to the same place and takes over the callbacks of ref, the failure ones
        // included. The sender they receive is therefore compared by location.
        e.database().makeQueue({true, 1, 0.0}).addRead(ref.child(""));
        ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }));
        // Exactly one of the two kinds of callback runs, and once: the retry in between is not
        // reported.
        EXPECT_EQ(reads, c.read ? 1 : 0);
        EXPECT_EQ(failures, c.read ? 0 : 1);
        EXPECT_EQ(server.hits(), c.hits);
    }
}

// After a 401 the database's secret source is asked once; a new secret gets the request
// another try, the same one (or none) is the refusal it was.
TEST_F(DatabaseFixture, A401AsksTheSecretSourceOnce) {
    // Only the secret "NEW" is let in, so the outcome depends on which secret the last try
    // carried.
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        const bool fresh = req.get_param_value("auth") == "NEW";
        res.status = fresh ? 200 : 401;
        res.set_content(fresh ? "null" : R"({"error": "Permission denied"})", "application/json");
    });
    // A new secret, the one already refused, and none at all. Only the first can change the
    // answer.
    for (const char* given : {"NEW", "OLD", ""}) {
        SCOPED_TRACE(given);
        int asked = 0, reads = 0, failures = 0;
        // Set anew for each round, so that it counts into this round's variables. It answers on
        // the spot, before returning to the database.
        e.database().setSecretSource([&](std::function<void(const std::string&)> done) {
            ++asked;
            done(given);
        });
        Reference ref(server.url("/ranking/Scene01"), "OLD");
        ref.addReadSuccess([&](const Reference&, const Snapshot&) { ++reads; });
        ref.addReadFailure([&](const Reference&) { ++failures; });
        e.database().makeQueue({true, 3, 0.0}).addRead(ref);
        ASSERT_TRUE(until([&] { return e.database().queueCount() == 0; }));
        // Three retries are allowed, yet the source is asked a single time, also when it hands
        // back a secret that does not help.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(reads, std::string(given) == "NEW" ? 1 : 0);
        EXPECT_EQ(failures, std::string(given) == "NEW" ? 0 : 1);
    }
}

TEST_F(DatabaseFixture, AtTheEndOfARunRequestsOnTheWireStillGetTheirAnswers) {
    Loopback server([&](const httplib::Request& req, httplib::Response& res) {
        // The read is held for 800 ms, long enough to outlast the 0.05 s wait below and well
        // within the 10 s one.
        if (req.method == "GET") std::this_thread::sleep_for(std::chrono::milliseconds(800));
        res.set_content(req.method == "POST" ? R"({"name": "-Nabc"})" : "{}", "application/json");
    });
    int stored = 0, read = 0;
    Reference ref(server.url("/ranking/Scene01"), "S");
    ref.addReadSuccess([&](const Reference&, const Snapshot&) { ++read; });
    // Two queues, so the read does not have to wait for the push and both can be on the wire
    // together.
    e.database().makeQueue().addPush(ref, "{}", [&] { ++stored; });
    e.database().makeQueue().addRead(ref);
    // Remembered to show that settleRequests() delivers the answers by itself, without running
    // frames in which the game would move on.
    const auto frame = e.time().frameCount;
    // A slow answer outlasts a short wait: the wait says so and gives up.
    EXPECT_FALSE(e.settleRequests(0.05));
    EXPECT_TRUE(e.settleRequests(10.0));
    // Counted after both waits: the one that gave up neither lost an answer nor caused one to be
    // delivered twice.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(e.time().frameCount, frame);  // no frame ran for them
    EXPECT_EQ(e.database().pendingRequests(), 0u);
    EXPECT_TRUE(e.settleRequests(0.0));  // nothing on the wire: done at once
}
