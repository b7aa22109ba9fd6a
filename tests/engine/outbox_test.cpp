// SPDX-License-Identifier: MIT
// The outbox over real HTTP on loopback, against the ranking service behind a proxy that
// fails on cue: each score is stored exactly once, whatever became of the answers; what
// is not stored waits in the file, across a restart of the game, until it is; what is
// refused outright is kept aside; the file is never lost to a fault.
#include "engine/outbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "server/service.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/loopback.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"

using namespace engine;
using namespace engine::database;
using nlohmann::json;
using zbtest::FaultProxy;
using Fate = FaultProxy::Fate;
using State = Outbox::State;

namespace {

constexpr const char* kSecret = "S3CR3T";

std::string record(const std::string& name, int score) {
    return json{{"name", name}, {"score", score}}.dump();
}

// The game's side: an engine whose outbox keeps its file in a folder of the test's.
struct Game {
    std::unique_ptr<Engine> e;
    Game(const std::string& url, const std::filesystem::path& file, HttpLimits limits = {}) {
        EngineOptions o = quiet();
        o.outboxFile = file.string();
        e = std::make_unique<Engine>(o);
        e->setHttp(makeCurlHttpClient(limits));
        e->services().rankingDatabaseUrl = url;
        e->services().rankingDatabaseSecret = kSecret;
    }
    ~Game() { e->setHttp(nullptr); }
    Outbox& outbox() { return e->outbox(); }
    std::string put(const std::string& name, int score, int* stored = nullptr) {
        std::string key = outbox().newKey();
        outbox().put("ranking/Scene01", key, record(name, score), [stored] {
            if (stored) ++*stored;
        });
        return key;
    }
    bool until(const std::function<bool()>& done, double seconds = 20.0) {
        return zbtest::framesUntil(*e, done, seconds);
    }
    // n frames (n/60 s of the game's unscaled time), a little real time apart, so
    // answers come in among them as they would.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            e->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

struct OutboxTest : ::testing::Test {
    zbtest::TempFolder folder{"zb_outbox"};
    std::filesystem::path file = folder.path() / "outbox.json";
    std::unique_ptr<server::Service> service;
    int port = 0;

    void SetUp() override { startService(0); }
    void startService(int at) {
        server::ServiceOptions o;
        o.secret = kSecret;
        o.databaseFile = folder.file("ranking.sqlite3");
        service = std::make_unique<server::Service>(o);
        port = service->start("127.0.0.1", at);
        ASSERT_GT(port, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    json records() { return service->store().get({"ranking", "Scene01"}); }
    json onDisk() {
        std::ifstream in(file);
        return json::parse(in, nullptr, false);
    }
};

}  // namespace

// The fault of old: an answer lost after the database stored the record made the
// client push again, and each push was one more record. A set of the record's own key
// can only write the same record again.
TEST_F(OutboxTest, ALostAnswerAfterTheStoreMakesNoSecondRecord) {
    const struct {
        const char* what;
        FaultProxy::Rule rule;
    } cases[] = {
        {"the connection dropped", {Fate::LoseAnswer, "", 0}},
        {"a proxy's 502", {Fate::Replace, FaultProxy::answer(502, "Bad Gateway", "text/html", "<h1>502</h1>"), 0}},
        {"an answer slower than the client waits", {Fate::Pass, "", 2500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> puts{0};
        FaultProxy proxy(port, [&](const std::string& method, const std::string&) {
            // The first two tries lose their answers; the third comes back.
            return method == "PUT" && puts++ < 2 ? c.rule : FaultProxy::Rule{};
        });
        HttpLimits limits;
        limits.totalTimeoutMs = 1000;
        Game g(proxy.url(), file, limits);
        int stored = 0;
        const std::string key = g.put("UM", 120, &stored);
        ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; })) << proxy.seen();
        EXPECT_EQ(stored, 1);
        EXPECT_GE(proxy.forwarded(), 3);
        ASSERT_EQ(records().size(), 1u);
        EXPECT_EQ(records()[key], json::parse(record("UM", 120)));
        EXPECT_EQ(g.outbox().waiting(), 0u);
        EXPECT_TRUE(onDisk()["waiting"].empty());
        service->store().trimRankings(0);
    }
}

// A 2xx or a page that is not the record is no proof that the database holds it.
TEST_F(OutboxTest, AnAnswerThatIsNotTheRecordLeavesTheScoreWaiting) {
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"204", FaultProxy::answer(204, "No Content", "text/plain", "")},
        {"302 to a captive portal", FaultProxy::answer(302, "Found", "text/html", "", "Location: http://portal/\r\n")},
        {"an HTML page with 200", FaultProxy::answer(200, "OK", "text/html", "<html>Wi-Fi login</html>")},
        {"another record with 200", FaultProxy::answer(200, "OK", "application/json", record("OUTRO", 1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> portal{true};
        FaultProxy proxy(port, [&](const std::string&, const std::string&) {
            return portal ? FaultProxy::Rule{Fate::Instead, c.answer, 0} : FaultProxy::Rule{};
        });
        Game g(proxy.url(), file);
        int stored = 0;
        const std::string key = g.put("DOIS", 7, &stored);
        ASSERT_TRUE(g.until([&] { return proxy.seen() >= 2; }));
        EXPECT_EQ(g.outbox().state(key), State::Waiting);
        EXPECT_EQ(stored, 0);
        ASSERT_EQ(onDisk()["waiting"].size(), 1u);
        EXPECT_EQ(onDisk()["waiting"][0]["key"], key);
        EXPECT_TRUE(records().is_null());
        // The way to the service opens: the score goes on its own.
        portal = false;
        ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; }, 90.0));
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(records().size(), 1u);
        service->store().trimRankings(0);
    }
}

TEST_F(OutboxTest, AScoreMadeWhileTheServiceIsDownIsStoredWhenItComesBackAcrossARestart) {
    const int at = port;
    service.reset();
    std::string key;
    {
        Game g(url(), file);
        key = g.put("TRES", 33);
        g.frames(200);  // a few failed tries
        EXPECT_EQ(g.outbox().state(key), State::Waiting);
    }  // the game quits with the score waiting: it stays in the file
    ASSERT_EQ(onDisk()["waiting"].size(), 1u);
    startService(at);
    if (port != at) GTEST_SKIP() << "the port was taken meanwhile";
    Game again(url(), file);
    ASSERT_TRUE(again.until([&] { return again.outbox().waiting() == 0; }));
    EXPECT_EQ(again.outbox().state(key), State::Stored);
    EXPECT_EQ(records()[key]["name"], "TRES");
    EXPECT_TRUE(onDisk()["waiting"].empty());
}

TEST_F(OutboxTest, WhileItWaitsItTriesLessOftenAndAtOnceWhenTheDatabaseIsHeardFrom) {
    std::atomic<bool> down{true};
    FaultProxy proxy(port, [&](const std::string& method, const std::string&) {
        if (down && method == "PUT")
            return FaultProxy::Rule{Fate::Instead, FaultProxy::answer(503, "Busy", "text/plain", ""), 0};
        return FaultProxy::Rule{};
    });
    Game g(proxy.url(), file);
    const std::string key = g.put("QUATRO", 4);
    // 1 + 2 + 4 + 8 s of waits in 20 s of frames: five tries, not twenty.
    g.frames(20 * 60);
    const int tries = proxy.seen();
    EXPECT_GE(tries, 4);
    EXPECT_LE(tries, 6);
    down = false;
    // A read that is answered says the database is back: the score goes with it.
    Reference ranking(proxy.url() + "/ranking/Scene01", kSecret);
    g.e->database().makeQueue().addRead(ranking);
    ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; }, 5.0));
}

// 400 (a record the ranking will never take) and 403 are kept aside, once, not sent
// again; a 401 asks for the secret anew first. At the next start, one refused for its
// key gets one more try: the configuration may have been mended.
TEST_F(OutboxTest, RefusedScoresAreKeptAsideAndNotSentAgain) {
    Game g(url(), file);
    const std::string bad = g.outbox().newKey();
    g.outbox().put("ranking/Scene01", bad, record("NOME COMPRIDO DEMAIS PARA O RANKING", 5));
    g.e->services().rankingDatabaseSecret = "wrong";
    const std::string locked = g.put("CINCO", 5);
    ASSERT_TRUE(g.until([&] { return g.outbox().waiting() == 0; }));
    EXPECT_EQ(g.outbox().state(bad), State::Refused);
    EXPECT_EQ(g.outbox().state(locked), State::Refused);
    EXPECT_EQ(g.outbox().keptAside(), 2u);
    EXPECT_EQ(g.e->log().countContaining("refused a score (HTTP 400)"), 1);
    EXPECT_EQ(g.e->log().countContaining("refused a score (HTTP 401)"), 1);
    const json disk = onDisk();
    ASSERT_EQ(disk["refused"].size(), 2u);
    EXPECT_EQ(disk["refused"][0]["status"], 400);
    EXPECT_EQ(disk["refused"][1]["status"], 401);
    g.frames(300);
    EXPECT_EQ(g.outbox().keptAside(), 2u);
    EXPECT_TRUE(records().is_null());

    // The secret mended: the next start sends the one refused for its key, only.
    Game mended(url(), file);
    ASSERT_TRUE(mended.until([&] { return mended.outbox().state(locked) == State::Stored; }));
    EXPECT_EQ(mended.outbox().keptAside(), 1u);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(onDisk()["refused"][0]["key"], bad);
}

// A page whose server made its keys anew gets the new one by asking (the page asks its
// server for its configuration again) and the waiting score goes with it.
TEST_F(OutboxTest, A401AsksForTheSecretAgainAndANewOneIsUsed) {
    Game g(url(), file);
    g.e->services().rankingDatabaseSecret = "old page key";
    int asked = 0;
    g.e->database().setSecretSource([&](std::function<void(const std::string&)> done) {
        ++asked;
        g.e->services().rankingDatabaseSecret = kSecret;
        done(kSecret);
    });
    const std::string key = g.put("SEIS", 6);
    ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.outbox().keptAside(), 0u);
}

TEST_F(OutboxTest, TwoCopiesOfTheGameOnOneFolderKeepEachOthersScores) {
    service.reset();  // nothing is stored: both keep waiting
    Game a("http://127.0.0.1:" + std::to_string(zbtest::closedPort()), file);
    Game b("http://127.0.0.1:" + std::to_string(zbtest::closedPort()), file);
    const std::string ka = a.put("A", 1);
    const std::string kb = b.put("B", 2);
    const std::string ka2 = a.put("A2", 3);
    std::set<std::string> keys;
    const json disk = onDisk();
    for (auto& e : disk["waiting"]) keys.insert(e["key"].get<std::string>());
    EXPECT_EQ(keys, (std::set<std::string>{ka, kb, ka2}));
}

TEST_F(OutboxTest, AFileThatCannotBeReadIsLeftAndOneThatIsNotAnOutboxIsKeptAside) {
    // Not an outbox: kept aside, and the outbox starts empty and works.
    { std::ofstream(file) << "{\"waiting\": [{\"node\": "; }
    {
        Game g(url(), file);
        EXPECT_EQ(g.outbox().waiting(), 0u);
        EXPECT_EQ(g.e->log().countContaining("kept it aside"), 1);
        const std::string key = g.put("SETE", 7);
        ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; }));
    }
    std::ifstream kept(file.string() + ".corrupt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"waiting\": [{\"node\": ");

    // Cannot be read (a folder in its place here; a file without read permission is
    // the same): it stays as it is, and this run's scores wait in memory.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    std::ofstream(file / "inside") << "x";
    service.reset();
    Game g("http://127.0.0.1:" + std::to_string(zbtest::closedPort()), file);
    EXPECT_FALSE(g.outbox().persistent());
    EXPECT_EQ(g.e->log().countContaining("is left as it is"), 1);
    const std::string key = g.put("OITO", 8);
    EXPECT_EQ(g.outbox().waiting(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file / "inside"));
}

// No ranking service this run (none could start): the score waits and says so, and goes
// once there is one.
TEST_F(OutboxTest, WithNoServiceAScoreWaitsAndSaysSo) {
    Game g("", file);
    const std::string key = g.put("NOVE", 9);
    g.frames(3);
    EXPECT_EQ(g.outbox().state(key), State::Waiting);
    EXPECT_EQ(onDisk()["waiting"].size(), 1u);
    g.e->services().rankingDatabaseUrl = url();
    g.outbox().retryNow();
    ASSERT_TRUE(g.until([&] { return g.outbox().state(key) == State::Stored; }));
}

TEST_F(OutboxTest, RecordsOfAnEarlierRunThatAreNotWholeArePassedOver) {
    const std::string good = "-Nabcdefghijklmnopqr";
    json disk = {{"waiting",
                  {{{"node", "ranking/Scene01"}, {"key", good}, {"body", record("BOM", 9)}, {"made", 1}},
                   {{"node", "ranking/Scene01"}, {"key", "not a key"}, {"body", record("MAU", 9)}},
                   {{"node", "ranking/Scene01"}, {"key", "-Nabcdefghijklmnopqs"}},
                   "text"}}};
    { std::ofstream(file) << disk.dump(); }
    Game g(url(), file);
    EXPECT_EQ(g.outbox().waiting(), 1u);
    ASSERT_TRUE(g.until([&] { return g.outbox().waiting() == 0; }));
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[good]["name"], "BOM");
}
