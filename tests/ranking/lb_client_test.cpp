// SPDX-License-Identifier: MIT
// The hosted leaderboard's client over real HTTP on loopback: against the ranking
// service, against a service that is down, and against answers that make no sense.
#include <gtest/gtest.h>

#include "ranking/demo_script_upload.h"
#include "ranking/lb_controller.h"
#include "ranking/lb_requests.h"
#include "server/service.h"
#include "tests/support/loopback.h"
#include "tests/support/quiet_engine.h"

using namespace engine;
using namespace ranking;
using zbtest::Loopback;

namespace {

struct ClientFixture : ::testing::Test {
    Engine e{quiet()};
    // Members die in reverse order, so the service goes before the engine. TearDown therefore
    // takes the HTTP client out first, while the service is still there to answer or drop its
    // connections.
    std::unique_ptr<server::Service> service;
    LB_Controller* controller = nullptr;

    void SetUp() override { e.setHttp(makeCurlHttpClient()); }
    void TearDown() override {
        // The engine's requests go before the services they talk to.
        e.setHttp(nullptr);
    }
    // The key "K" and board 3 here are the defaults of makeController() too, so a test that names
    // neither gets a client the service accepts. A test that wants a refusal passes another key
    // there.
    void useService(int boardId = 3) {
        server::ServiceOptions o;
        o.secret = "S";
        o.apiKey = "K";
        o.boardId = boardId;
        service = std::make_unique<server::Service>(o);
        // A fatal assertion in a helper leaves only the helper. If the service does not start, the
        // address below is not set, but the test body still goes on.
        ASSERT_GT(service->start(), 0);
        e.services().leaderboardServiceUrl = "http://127.0.0.1:" + std::to_string(service->port());
    }
    void makeController(const std::string& key = "K", int board = 3) {
        Object& o = e.scene().create("LeaderboardController");
        // The fetcher sits on the controller's own object, because fetch() finds it through the
        // controller. It is no request object of its own, so requestObjects() does not count it.
        o.add<LB_GetAllScores>();
        controller = &o.add<LB_Controller>();
        controller->configure(LB_StoreScore::makeTemplate(), LB_ChangeUsername::makeTemplate(), key, board);
        e.frame();
    }
    bool until(const std::function<bool()>& done, double seconds = 10.0) { return zbtest::framesUntil(e, done, seconds); }
    // Counts the stores and renames still under way. An object marked for destruction may still be
    // in the scene's list, so it is left out, and zero means each of them has finished, whether
    // accepted or refused.
    int requestObjects() {
        int n = 0;
        for (auto& o : e.scene().objects())
            if (!o->destroyRequested() && (o->get<LB_StoreScore>() || o->get<LB_ChangeUsername>())) ++n;
        return n;
    }
    // Needs makeController() first: neither the controller pointer nor the component it looks up
    // is checked.
    LB_GetAllScores& fetch() { return *controller->get<LB_GetAllScores>(); }
};

// What the listener last heard. Both events write hadList and list, so these two belong to
// whichever event came last, while the counters tell the events apart. hadList keeps "no list"
// (null) distinct from a list with no entries, since list is empty in both cases.
struct Heard {
    int updates = 0;
    bool hadList = false;
    std::vector<LB_Entry> list;
    int renames = 0;
    LB_ChangeUsernameResult result = LB_ChangeUsernameResult::OK;
};

// A component that listens to the controller's two events, as the game's would.
class Listener final : public Component {
    ZB_COMPONENT(Listener)
public:
    Heard* heard = nullptr;
    void listen() {
        // The list is copied, so a test can compare it long after the event's pointer has gone.
        // The lambda uses heard unchecked, so heard has to be set before the first event comes.
        LB_Controller::OnUpdatedScores.add(*this, 1, [this](const std::vector<LB_Entry>* e) {
            ++heard->updates;
            heard->hadList = e != nullptr;
            heard->list = e ? *e : std::vector<LB_Entry>{};
        });
        LB_Controller::OnUsernameChangedFinished.add(*this, 2,
                                                     [this](LB_ChangeUsernameResult r, const std::vector<LB_Entry>* e) {
                                                         ++heard->renames;
                                                         heard->result = r;
                                                         heard->hadList = e != nullptr;
                                                         heard->list = e ? *e : std::vector<LB_Entry>{};
                                                     });
    }
};
ZB_DESCRIBE(Listener, Component) {}

// The listener belongs to the fixture's engine and h to the test body, so h must stay alive for as
// long as events can still be raised.
Heard& listen(Engine& e, Heard& h) {
    auto& l = e.scene().create("Listener").add<Listener>();
    l.heard = &h;
    l.listen();
    return h;
}

}  // namespace

TEST_F(ClientFixture, StoreFetchAndRenameAgainstTheService) {
    useService();
    makeController();
    Heard h;
    listen(e, h);
    controller->StoreScore(11110, "Tavo_0815");
    controller->StoreScore(500, "ÇÃO \"x\"");
    // Each call makes its request object at once, before a frame has run, so both can be counted
    // here.
    EXPECT_EQ(requestObjects(), 2);
    // The store can be read only once both objects are gone: until then a request may still be on
    // its way, and the two may arrive in either order. The service sorts by score, so the order of
    // arrival does not show below.
    ASSERT_TRUE(until([&] { return requestObjects() == 0; }));
    auto stored = service->store().scores(3, 10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].score, 11110);
    EXPECT_EQ(stored[1].name, "ÇÃO \"x\"");

    // A fetch hands the answer's list to the controller, which reports it.
    controller->ReloadLeaderboard();
    fetch().GetAllScores(3, "K");
    ASSERT_TRUE(until([&] { return h.updates > 0; }));
    ASSERT_TRUE(h.hadList);
    EXPECT_EQ(h.list, (std::vector<LB_Entry>{{11110, "Tavo_0815"}, {500, "ÇÃO \"x\""}}));
    // Ranks count from 1. Zero is the answer when there is no list, as the refused fetch in the
    // next test shows.
    EXPECT_EQ(controller->GetRankForUser("Tavo_0815"), 1);

    controller->ChangeUsername("Tavo_0815", "Tavo_0816");
    ASSERT_TRUE(until([&] { return h.renames == 1; }));
    EXPECT_EQ(h.result, LB_ChangeUsernameResult::OK);
    EXPECT_EQ(h.list[0].name, "Tavo_0816");
    ASSERT_NE(controller->Entries(), nullptr);
    EXPECT_EQ((*controller->Entries())[0].name, "Tavo_0816");

    // The same rename again: the old name is gone. Then a name that is taken.
    const std::vector<LB_Entry> before = *controller->Entries();
    // Both complaints would fit here: "Tavo_0815" no longer exists and "Tavo_0816" is taken, by
    // the same player. The missing user wins, so USERNAME_ALREADY_TAKEN needs an old name that
    // does exist, as in the rename after this one.
    controller->ChangeUsername("Tavo_0815", "Tavo_0816");
    ASSERT_TRUE(until([&] { return h.renames == 2; }));
    EXPECT_EQ(h.result, LB_ChangeUsernameResult::USER_NOT_FOUND);
    controller->ChangeUsername("ÇÃO \"x\"", "Tavo_0816");
    ASSERT_TRUE(until([&] { return h.renames == 3; }));
    EXPECT_EQ(h.result, LB_ChangeUsernameResult::USERNAME_ALREADY_TAKEN);
    EXPECT_EQ(*controller->Entries(), before);  // the list the controller already had
    // A failed rename still reports a list, the one the controller held before, so a listener can
    // redraw from it without a special case.
    EXPECT_EQ(h.list, before);
    EXPECT_EQ(e.log().countContaining("Username already taken"), 1);
    ASSERT_TRUE(until([&] { return requestObjects() == 0; }));
}

TEST_F(ClientFixture, AFetchRefusedByTheServiceReportsNoList) {
    useService();
    makeController("wrong key");
    Heard h;
    listen(e, h);
    controller->StoreScore(1, "A");
    controller->ReloadLeaderboard();
    fetch().GetAllScores(3, "wrong key");
    ASSERT_TRUE(until([&] { return h.updates > 0; }));
    EXPECT_FALSE(h.hadList);
    // A refusal that can be read takes the list away and is reported with null. An answer that
    // cannot be read leaves the list alone and is not reported, as
    // AnswersThatMakeNoSenseChangeNothing checks.
    EXPECT_EQ(controller->Entries(), nullptr);
    EXPECT_EQ(controller->GetRankForUser("A"), 0);
    EXPECT_EQ(e.log().countContaining("Invalid API key"), 1);
    // The store was refused too, and it does not care: its object is gone.
    ASSERT_TRUE(until([&] { return requestObjects() == 0; }));
    EXPECT_TRUE(service->store().scores(3, 10).empty());
}

TEST_F(ClientFixture, UnreachableServiceIsRetriedEveryFiveSecondsWithoutEnd) {
    // Atomic because the handler runs on the HTTP server's threads, not on the test's.
    std::atomic<int> refusals{6};
    Loopback flaky([&](const httplib::Request&, httplib::Response& res) {
        // The old value is compared, so 6, 5, 4, 3, 2 and 1 give a 503 and the seventh request,
        // which sees 0, gets the good answer. That makes the seven hits and seven tries expected
        // below.
        if (refusals-- > 0) {
            res.status = 503;
            return;
        }
        res.set_content(R"({"status": {"code": 0, "msg": "ok"}})", "application/json");
    });
    e.services().leaderboardServiceUrl = flaky.url();
    makeController();
    controller->StoreScore(7, "A");
    LB_StoreScore* request = nullptr;
    for (auto& o : e.scene().objects())
        if (auto* s = o->get<LB_StoreScore>()) request = s;
    ASSERT_NE(request, nullptr);
    // The request destroys its object once it is answered. The Ref turns empty then, which both
    // ends the wait and keeps the lambda from touching a dead component through the raw pointer.
    Ref<LB_StoreScore> alive(request);
    std::vector<double> tries;
    int seen = 0;
    ASSERT_TRUE(until([&] {
        if (alive && alive->attempts() > seen) {
            // Runs on each frame but notes a time only when the count has gone up, so tries holds
            // one time for each attempt.
            seen = alive->attempts();
            tries.push_back(e.time().unscaledTime);
        }
        return !alive;
    }, 30.0));
    EXPECT_EQ(flaky.hits(), 7);
    ASSERT_EQ(tries.size(), 7u);
    // Seven tries leave six gaps. The small allowance is for rounding in the summed frame times,
    // not for an early retry.
    for (std::size_t i = 1; i < tries.size(); ++i) EXPECT_GE(tries[i] - tries[i - 1], 5.0 - 1e-6) << i;
    // Waits are unscaled: a paused game keeps retrying.
    EXPECT_EQ(e.timeScale(), 1.0f);
}

TEST_F(ClientFixture, RetriesGoOnWhilePaused) {
    const int port = zbtest::closedPort();
    e.services().leaderboardServiceUrl = "http://127.0.0.1:" + std::to_string(port);
    makeController();
    // Stopped before the store is made, so no wait in this test can pass on scaled time. Here the
    // connection itself fails, where the test above got an answer with status 503.
    e.setTimeScale(0.0f);
    controller->StoreScore(7, "A");
    LB_StoreScore* request = nullptr;
    for (auto& o : e.scene().objects())
        if (auto* s = o->get<LB_StoreScore>()) request = s;
    ASSERT_NE(request, nullptr);
    // A third attempt means two full waits have gone by. With the scale at zero, a wait on scaled
    // time would never end and this would run into its limit.
    ASSERT_TRUE(until([&] { return request->attempts() >= 3; }, 20.0));
    // One object makes all the attempts; a retry does not add another. It is also kept across
    // loads, so a change of scene does not lose the score.
    EXPECT_EQ(requestObjects(), 1);
    EXPECT_TRUE(request->object().keptAcrossLoads());
}

TEST_F(ClientFixture, AnswersThatMakeNoSenseChangeNothing) {
    std::mutex m;
    std::string next;
    Loopback odd([&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m);
        res.set_content(next, "application/json");
    });
    e.services().leaderboardServiceUrl = odd.url();
    makeController();
    Heard h;
    listen(e, h);
    const std::vector<LB_Entry> start = *controller->Entries();
    // In turn: no JSON at all, JSON cut off midway, no status, a good status without a ranking,
    // and a status that is no object. The fourth shows that a rename needs the ranking too, not
    // just code 0.
    for (const char* body : {"<html>busy</html>", R"({"status": {"code": 0, "msg": "ok"}, "ranking": [{"sc)", "{}",
                             R"({"status": {"code": 0}})", R"({"status": "fine"})"}) {
        {
            // The lock ends with this block, before any frame runs. Held through the wait, it
            // would block the handler and no answer would ever come.
            std::lock_guard lock(m);
            next = body;
        }
        const int before = odd.hits();
        controller->ChangeUsername("A", "B");
        controller->ReloadLeaderboard();
        fetch().GetAllScores(3, "K");
        // Each round sends two requests, the rename and the fetch. The hits show that both
        // arrived, but only the rename has an object whose end shows that its answer was handled.
        // The extra frames after this give the fetch's answer time to be handled as well.
        ASSERT_TRUE(until([&] { return odd.hits() >= before + 2 && requestObjects() == 0; })) << body;
        e.frames(3);
        EXPECT_EQ(h.updates, 0) << body;
        EXPECT_EQ(h.renames, 0) << body;
        ASSERT_NE(controller->Entries(), nullptr);
        EXPECT_EQ(*controller->Entries(), start);
    }
    // At least one complaint for each of the five bodies.
    EXPECT_GE(e.log().countContaining("could not be read"), 5);
}

TEST_F(ClientFixture, AServicesMessageIsOneLogLine) {
    Loopback forger([&](const httplib::Request&, httplib::Response& res) {
        // In the raw string, \n is a backslash and a letter, which the JSON reader turns into a
        // real line break. Logged as it is, that would start a second line looking like an entry
        // of the engine's own; it has to come out as a space.
        res.set_content(R"({"status": {"code": -5, "msg": "busy\n[error] a line of our own"}})", "application/json");
    });
    e.services().leaderboardServiceUrl = forger.url();
    makeController();
    Heard h;
    listen(e, h);
    controller->ReloadLeaderboard();
    fetch().GetAllScores(3, "K");
    ASSERT_TRUE(until([&] { return h.updates > 0; }));
    EXPECT_FALSE(h.hadList);
    EXPECT_EQ(e.log().countContaining("busy [error] a line of our own"), 1);
    for (auto& line : e.log().history()) EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
}

TEST_F(ClientFixture, OneControllerPerRun) {
    useService();
    makeController();
    Ref<LB_Controller> first(controller);
    Object& second = e.scene().create("Second");
    // Taken before the frame, since the second controller removes its whole object and not just
    // itself. The plain reference must not be used after that.
    Ref<Object> secondRef(second);
    second.add<LB_GetAllScores>();
    second.add<LB_Controller>();
    e.frame();
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(LB_Controller::instance.get(), first.get());
    EXPECT_TRUE(first->object().keptAcrossLoads());
}

TEST_F(ClientFixture, TheDemoLogsEachEntryOfTheRenamedList) {
    useService();
    service->store().storeScore(3, "OTHER", 20000);
    // The demo's store and rename leave in the same frame and may arrive either way
    // round: its user is there already, so the rename finds it whichever comes first.
    service->store().storeScore(3, "Tavo_0815", 11110);
    makeController();
    Object& start = e.scene().create("Start");
    Object& board = e.scene().create("Board");
    auto& demo = e.scene().create("Demo").add<DemoScriptUpload>();
    demo.configure(start, board);
    // OTHER's 20000 points put the demo's user in second place, so the line for rank 2 ends the
    // wait. The user's own line must bear the new name with the old points.
    ASSERT_TRUE(until([&] { return e.log().countContaining("Rank: 2; ") > 0; }));
    EXPECT_FALSE(board.activeSelf());
    EXPECT_EQ(e.log().countContaining("Rank: 1; Name: OTHER; Points: 20000"), 1);
    EXPECT_EQ(e.log().countContaining("Rank: 2; Name: Tavo_0816; Points: 11110"), 1);
    demo.OkButtonTouched();
    EXPECT_FALSE(start.activeSelf());
    EXPECT_TRUE(board.activeSelf());
}
