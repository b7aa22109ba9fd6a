// SPDX-License-Identifier: MIT
// The online ranking as the game plays it, over real HTTP on loopback against the
// ranking service: the menu's panel, a battle's new-score panel, the threshold, the
// order (seed, equal scores, short rankings), names stored and shown exactly, map names
// that stay in their own node, and answers that make no sense.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "engine/database.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"
#include "ranking/ui_demo_leaderboard.h"
#include "server/service.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/loopback.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"

using namespace engine;
using nlohmann::json;

namespace {

struct Game {
    std::unique_ptr<Engine> e;
    explicit Game(const std::string& url, const std::string& secret, const std::string& outboxFile = "") {
        EngineOptions o = quiet();
        o.outboxFile = outboxFile;
        e = std::make_unique<Engine>(o);
        e->setHttp(makeCurlHttpClient());
        e->services().rankingDatabaseUrl = url;
        e->services().rankingDatabaseSecret = secret;
        content::installContent(*e, zbtest::sharedContent());
    }
    ~Game() {
        // The requests go before the service they talk to.
        e->setHttp(nullptr);
    }
    bool until(const std::function<bool()>& done, double s = 15.0) { return zbtest::framesUntil(*e, done, s); }
    menu::MenuManager* manager() {
        auto all = e->scene().findAll<menu::MenuManager>();
        return all.empty() ? nullptr : all.back();
    }
    std::vector<std::pair<std::string, std::string>> rows() {
        std::vector<std::pair<std::string, std::string>> out;
        Object* list = e->scene().find("Rows");
        if (!list) return out;
        for (Object* r : list->children())
            if (r->hasTag(Tag::of(ranking::kRowTag)) && !r->destroyRequested() && r->activeSelf())
                out.emplace_back(r->findChild("Name")->get<Text>()->text, r->findChild("Score")->get<Text>()->text);
        return out;
    }
    std::uint64_t reads() { return manager() ? manager()->rankingRead() : 0; }
    Value report(const std::string& key) {
        for (auto& [k, v] : content::reportValues(*e))
            if (k == key) return v;
        return {};
    }
    // A battle of `map` at its game over, with the new-score panel open and a name typed.
    void toGameOver(battle::GameManager*& gm, battle::Rounds*& rounds, const std::string& name) {
        gm = e->scene().findFirst<battle::GameManager>();
        rounds = e->scene().findFirst<battle::Rounds>();
        ASSERT_TRUE(gm && rounds);
        // The battle has chosen its own map, and read its ranking.
        ASSERT_TRUE(until([&] { return menu::MenuManager::instance && e->database().queueCount() == 0; }));
        rounds->newScorePanel->setActive(true);
        gm->nameInput->get<InputField>()->setText(name);
    }
    Object* notice() {
        menu::MenuManager* m = manager();
        return m && m->rankingNotice ? &m->rankingNotice->object() : nullptr;
    }
};

// Gives each test a service with its own database file. The file's folder outlives the service
// object, so a test can reset the service, call start() again and find the same records.
struct Flow : ::testing::Test {
    std::unique_ptr<server::Service> service;
    std::string url;
    std::filesystem::path dir;
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder;
        // what an earlier process with the same id left behind is removed next.
        dir = std::filesystem::temp_directory_path() / ("zb_flow_" + std::to_string(::getpid()) + "_" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        start();
    }
    void TearDown() override {
        // The service goes first, so that nothing is still using the database file when its folder
        // is deleted.
        service.reset();
        std::filesystem::remove_all(dir);
    }
    // Also rebuilds url from the port in use. A Game copies the URL when it is made, so after a
    // restart a new Game has to be created to get the current one.
    void start() {
        server::ServiceOptions o;
        o.secret = "S3CR3T";
        o.databaseFile = (dir / "ranking.sqlite3").string();
        service = std::make_unique<server::Service>(o);
        ASSERT_GT(service->start(), 0);
        url = "http://127.0.0.1:" + std::to_string(service->port());
    }
    // Writes straight into the service's store, without HTTP, under the same encoded key the
    // game's map names lead to. Calls made in sequence give the stored order that the tests on
    // equal scores rely on.
    void store(const std::string& map, const std::string& name, int score) {
        service->store().push({"ranking", database::encodeKey(map)}, json{{"name", name}, {"score", score}});
    }
};

}  // namespace

TEST_F(Flow, AnEmptyRankingShowsTheSeedForEachMap) {
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    menu::MenuManager* m = g.manager();
    ASSERT_NE(m, nullptr);
    m->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 1; }));
    EXPECT_EQ(g.rows()[0], (std::pair<std::string, std::string>{"AAA", "1"}));
    EXPECT_EQ(g.e->settings().getString("Mapa"), "Scene01");
    EXPECT_EQ(m->titleRanking->get<Text>()->text, "RANKING CAMPO VERDE");
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 0);  // a short ranking: every score may enter

    const auto before = g.reads();
    g.e->scene().find("RankingScene02")->get<Button>()->click();
    ASSERT_TRUE(g.until([&] { return g.reads() > before; }));
    EXPECT_EQ(g.e->settings().getString("Mapa"), "Scene02");
    EXPECT_EQ(m->titleRanking->get<Text>()->text, "RANKING SAVANA");
    ASSERT_EQ(g.rows().size(), 1u);
    EXPECT_EQ(g.rows()[0].first, "AAA");
}

TEST_F(Flow, OrderThresholdAndShortRankings) {
    // Eleven records, 100 down to 0 in steps of 10. With the seed's 1 the ranking has twelve
    // entries: the seed comes eleventh, above the stored 0, and the tenth place, which sets the
    // threshold, is 10.
    for (int s = 100; s >= 0; s -= 10) store("Scene01", "P" + std::to_string(s), s);
    // Nine records, all above the seed, which therefore takes the tenth place and makes the
    // threshold 1.
    for (int s : {50, 40, 30, 20, 15, 12, 10, 5, 2}) store("Scene02", "Q" + std::to_string(s), s);
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    menu::MenuManager* m = g.manager();

    m->OpenRanking(true);  // shows the first map
    ASSERT_TRUE(g.until([&] { return g.reads() > 0 && g.rows().size() == 10; }));
    std::vector<int> scores;
    for (auto& e : m->res.ranking) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 1, 0}));
    EXPECT_EQ(m->res.ranking[10].name, "AAA");
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 10);
    auto shown = g.rows();
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[9].second, "10");
    // The report counts the whole ranking, twelve entries, while the panel shows only ten rows.
    auto report = content::reportValues(*g.e);
    EXPECT_EQ(std::get<int>(std::find_if(report.begin(), report.end(), [](auto& p) { return p.first == "rankingEntries"; })->second), 12);

    const auto before = g.reads();
    m->SelectMap("Scene02");
    ASSERT_TRUE(g.until([&] { return g.reads() > before; }));
    ASSERT_EQ(m->res.ranking.size(), 10u);
    EXPECT_EQ(m->res.ranking[9].name, "AAA");
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 1);
}

TEST_F(Flow, TheSeedStandsBeforeStoredOnesAndEqualScoresKeepTheirOrder) {
    // ONE equals the seed's score and was stored first, yet it must come after AAA: the seed
    // stands ahead of the stored records and sorting keeps the order of equals. FIRST and SECOND,
    // both 7, show the same among stored records.
    store("Scene01", "ONE", 1);
    store("Scene01", "FIRST", 7);
    store("Scene01", "SECOND", 7);
    // A quote, a backslash and letters outside ASCII would come back altered if a name were
    // escaped or decoded wrongly anywhere between the store and the row.
    store("Scene01", "A\"B", 3);
    store("Scene01", "C\\D", 3);
    store("Scene01", "ÇÃO", 3);
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    g.manager()->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 7; }));
    std::vector<std::string> names;
    for (auto& [n, s] : g.rows()) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "SECOND", "A\"B", "C\\D", "ÇÃO", "AAA", "ONE"}));
}

TEST_F(Flow, AScoreSentFromABattleIsThereAfterTheNextReadAndAfterARestart) {
    {
        Game g(url, "S3CR3T");
        g.e->loadSceneNow("Scene01");
        // The battle selects its own map and reads its threshold.
        ASSERT_TRUE(g.until([&] {
            return menu::MenuManager::instance && menu::MenuManager::instance->rankingRead() > 0;
        }));
        EXPECT_EQ(g.e->settings().getString("Mapa"), "Scene01");
        auto* gm = g.e->scene().findFirst<battle::GameManager>();
        auto* rounds = g.e->scene().findFirst<battle::Rounds>();
        ASSERT_TRUE(gm && rounds && rounds->newScorePanel && gm->nameInput);
        rounds->newScorePanel->setActive(true);
        auto* field = gm->nameInput->get<InputField>();
        ASSERT_NE(field, nullptr);

        // Nothing typed: the field gets the focus and nothing leaves.
        gm->SaveScoreAndSend();
        EXPECT_TRUE(field->focused);
        EXPECT_TRUE(rounds->newScorePanel->activeSelf());
        EXPECT_EQ(g.e->database().pendingRequests(), 0u);

        field->setText("joão \"zé\"");
        EXPECT_EQ(field->text, "JOÃO \"ZÉ\"");
        const std::string scoreShown = gm->scoreText->text;
        const auto before = menu::MenuManager::instance->rankingRead();
        gm->SaveScoreAndSend();
        EXPECT_FALSE(rounds->newScorePanel->activeSelf());
        EXPECT_EQ(field->text, "");
        ASSERT_TRUE(g.until([&] { return g.e->outbox().waiting() == 0; }));
        ASSERT_TRUE(g.until([&] { return menu::MenuManager::instance->rankingRead() > before; }));
        auto node = service->store().get({"ranking", "Scene01"});
        ASSERT_EQ(node.size(), 1u);
        EXPECT_EQ(node.begin().value()["name"], "JOÃO \"ZÉ\"");
        EXPECT_EQ(std::to_string(node.begin().value()["score"].get<int>()), scoreShown);
    }
    // A new run of the game against the same service file.
    service.reset();
    start();
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    g.manager()->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 2; }));
    EXPECT_EQ(g.rows()[0].first, "JOÃO \"ZÉ\"");
    EXPECT_EQ(g.rows()[1].first, "AAA");
}

TEST_F(Flow, EnterSendsTheScoreThePanelOffers) {
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Scene01");
    ASSERT_TRUE(g.until([&] {
        return menu::MenuManager::instance && menu::MenuManager::instance->rankingRead() > 0;
    }));
    auto* gm = g.e->scene().findFirst<battle::GameManager>();
    auto* rounds = g.e->scene().findFirst<battle::Rounds>();
    rounds->StartRound();
    gm->score = 300;
    gm->lives = 0;
    g.e->frame();
    ASSERT_TRUE(rounds->gameOverKey);
    ASSERT_TRUE(rounds->newScorePanel->activeSelf());
    ASSERT_EQ(rounds->scoreSaveRanking->text, "500");
    // The HUD's total moves on under the panel (the wave that ended the match closing
    // its round): what was offered is what goes.
    gm->score = 900;
    g.e->frame();
    ASSERT_NE(gm->scoreText->text, "500");
    // Typed and sent with Enter, as on a keyboard.
    InputField* field = gm->nameInput->get<InputField>();
    field->setText("ANA");
    field->focus();
    g.e->input().keyDown("Return");
    g.e->frame();
    g.e->input().keyUp("Return");
    EXPECT_FALSE(rounds->newScorePanel->activeSelf());
    // The game-over panel under it says what is going, then that it went.
    ASSERT_TRUE(gm->sentScoreNote && gm->sentScoreNote->object().activeSelf());
    EXPECT_EQ(gm->sentScoreNote->text, "A enviar 500 pontos de ANA…");
    ASSERT_TRUE(g.until([&] { return gm->sentScoreNote->text == "Enviado: ANA com 500 pontos."; }));
    auto node = service->store().get({"ranking", "Scene01"});
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node.begin().value()["score"], 500);
}

TEST_F(Flow, MapNamesStayInTheirOwnNode) {
    store("A", "VICTIM", 50);
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    menu::MenuManager* m = g.manager();
    auto gm = [&] {
        // SetNewScore uses no state of its GameManager: a bare one will do.
        return &g.e->scene().create("Probe").add<battle::GameManager>();
    }();
    for (const char* map : {"A/B", "A?x=1", "A#B", "..", "%2F", "A B", "../A"}) {
        gm->SetNewScore(9, std::string("IN ") + map, map);
        ASSERT_TRUE(g.until([&] { return g.e->outbox().waiting() == 0; })) << map;
        const auto before = g.reads();
        m->SelectMap(map);
        ASSERT_TRUE(g.until([&] { return g.reads() > before; })) << map;
        ASSERT_EQ(m->res.ranking.size(), 2u) << map;
        EXPECT_EQ(m->res.ranking[0].name, std::string("IN ") + map);
        EXPECT_EQ(service->store().get({"ranking", database::encodeKey(map)}).size(), 1u) << map;
    }
    // Node "A" was never touched, and every map has a node of its own.
    EXPECT_EQ(service->store().get({"ranking", "A"}).size(), 1u);
    EXPECT_EQ(service->store().get({"ranking"}).size(), 8u);
}

TEST_F(Flow, AnswersThatAreNotARankingChangeNothing) {
    std::mutex mu;
    std::string body;
    // The handler runs on the server's own thread, hence the lock around body. The loopback is
    // declared before the game and after what its handler uses, so destruction runs in the safe
    // order: game, server, then text and mutex.
    zbtest::Loopback odd([&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mu);
        res.set_content(body, "application/json");
    });
    store("Scene01", "KEEP", 500);
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    menu::MenuManager* m = g.manager();
    m->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 2; }));
    // A mark that the ranking of two entries wouldn't produce, since a short ranking sets 0. If it
    // is still there, no threshold was stored.
    g.e->settings().setInt("lastHighScore", 77);
    // Switched only after one good read, so there is a ranking to lose.
    g.e->services().rankingDatabaseUrl = odd.url();
    // The first two aren't valid JSON, the second being cut off in the middle; the other three are
    // valid but aren't objects holding records.
    for (const char* answer : {"<html>", R"({"-a": {"name": "X", "sc)", "[1,2]", "\"text\"", "12"}) {
        {
            std::lock_guard lock(mu);
            body = answer;
        }
        const int hits = odd.hits();
        m->GetRanking();
        // Waits on the server's hits and not on reads(), because a refused answer need not count
        // as a read. The hit shows that the request arrived, the empty queue that its answer was
        // dealt with.
        ASSERT_TRUE(g.until([&] { return odd.hits() > hits && g.e->database().pendingRequests() == 0; })) << answer;
        g.e->frames(2);
        ASSERT_EQ(m->res.ranking.size(), 2u) << answer;
        EXPECT_EQ(m->res.ranking[0].name, "KEEP");
        EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 77);
        EXPECT_EQ(g.rows().size(), 2u);
    }
}

TEST_F(Flow, AGameOverDecidesOnTheStoredThresholdAndReadsAFreshOneForTheNext) {
    // Ten stored records above the seed: the tenth place is 100.
    for (int s = 1000; s >= 100; s -= 100) store("Scene01", "P" + std::to_string(s), s);
    Game g(url, "S3CR3T");
    g.e->loadSceneNow("Scene01");
    ASSERT_TRUE(g.until([&] { return menu::MenuManager::instance && menu::MenuManager::instance->rankingRead() > 0; }));
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 100);

    // A threshold left by an older read decides this game over; the refresh it asks
    // for lands later and only changes the stored value.
    g.e->settings().setInt("lastHighScore", 5000);
    auto* gm = g.e->scene().findFirst<battle::GameManager>();
    auto* rounds = g.e->scene().findFirst<battle::Rounds>();
    rounds->StartRound();
    gm->lives = 0;
    // Taken before the frame that ends the game, because that frame already asks for the refresh.
    const auto before = menu::MenuManager::instance->rankingRead();
    g.e->frame();
    ASSERT_TRUE(rounds->gameOverKey);
    EXPECT_FALSE(rounds->newScorePanel->activeSelf());
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 5000);
    ASSERT_TRUE(g.until([&] { return menu::MenuManager::instance->rankingRead() > before; }));
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 100);
    // The threshold has dropped from 5000 to 100 by now, but the decision was made at the game
    // over and isn't taken again.
    EXPECT_FALSE(rounds->newScorePanel->activeSelf());
}

TEST_F(Flow, TheMenuReadsTheRankingOfThePanelsMapAsItShows) {
    store("Scene01", "UM", 50);
    store("Scene02", "DOIS", 70);
    struct Case {
        const char* storedMap;
        const char* readMap;
        const char* name;
        int score;
    } cases[] = {{"", "Scene01", "UM", 50}, {"Scene02", "Scene02", "DOIS", 70}, {"Scene09", "Scene01", "UM", 50}};
    // Each case gets a new Game, and the setting is written before the menu loads because showing
    // the menu is what starts the read. Scene09 has no ranking in the panel, so the menu falls
    // back to Scene01 and writes that back to the setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedMap);
        Game g(url, "S3CR3T");
        if (*c.storedMap) g.e->settings().setString("Mapa", c.storedMap);
        g.e->loadSceneNow("Menu");
        // The panel stays closed: the read comes from showing the menu.
        ASSERT_TRUE(g.until([&] { return g.reads() > 0; }));
        EXPECT_FALSE(g.manager()->panelRanking->activeSelf());
        EXPECT_EQ(g.e->settings().getString("Mapa"), c.readMap);
        EXPECT_EQ(content::reportRanking(*g.e),
                  (std::vector<ranking::LB_Entry>{{c.score, c.name}, {1, "AAA"}}));
    }
}

// The fault of old: an answer lost after the database stored the record made a second
// (third, fourth) record of one send, and the report said it was not sent.
TEST_F(Flow, OneSendIsOneRecordWhateverBecomesOfTheAnswers) {
    std::atomic<int> puts{0};
    zbtest::FaultProxy proxy(service->port(), [&](const std::string& method, const std::string&) {
        if (method != "PUT" || puts++ >= 3) return zbtest::FaultProxy::Rule{};
        return puts == 2 ? zbtest::FaultProxy::Rule{zbtest::FaultProxy::Fate::Replace,
                                                    zbtest::FaultProxy::answer(502, "Bad Gateway", "text/html", "")}
                         : zbtest::FaultProxy::Rule{zbtest::FaultProxy::Fate::LoseAnswer, {}, 0};
    });
    Game g(proxy.url(), "S3CR3T");
    g.e->loadSceneNow("Scene01");
    battle::GameManager* gm = nullptr;
    battle::Rounds* rounds = nullptr;
    g.toGameOver(gm, rounds, "UMA VEZ");
    gm->SaveScoreAndSend();
    ASSERT_TRUE(g.until([&] { return g.e->outbox().state(gm->sentScoreKey()) == database::Outbox::State::Stored; }));
    EXPECT_GE(proxy.forwarded(), 4);  // three answers lost, every try reached the service
    EXPECT_EQ(service->store().get({"ranking", "Scene01"}).size(), 1u);
    EXPECT_EQ(std::get<bool>(g.report("rankingSubmitted")), true);
    EXPECT_EQ(std::get<int>(g.report("scoresWaiting")), 0);
}

// The fault of old: with the ranking out of reach the new-score panel closed as if the
// score had gone, and it was dropped. The game-over panel under it now says the score
// waits; it stays in the outbox, and goes when the ranking is back, in the next run of
// the game here.
TEST_F(Flow, AScoreThatCannotGoIsSaidToWaitAndIsSentInALaterRun) {
    const std::string outbox = (dir / "outbox.json").string();
    const int port = service->port();
    service.reset();
    {
        Game g("http://127.0.0.1:" + std::to_string(port), "S3CR3T", outbox);
        g.e->loadSceneNow("Scene01");
        battle::GameManager* gm = nullptr;
        battle::Rounds* rounds = nullptr;
        g.toGameOver(gm, rounds, "ESPERA");
        gm->SaveScoreAndSend();
        EXPECT_FALSE(rounds->newScorePanel->activeSelf());
        ASSERT_TRUE(gm->sentScoreNote && gm->sentScoreNote->object().activeSelf());
        EXPECT_EQ(gm->sentScoreNote->text.rfind("A enviar", 0), 0u) << gm->sentScoreNote->text;
        ASSERT_TRUE(g.until([&] { return gm->sentScoreNote->text == "A pontuação será enviada quando houver ligação."; }));
        EXPECT_EQ(std::get<bool>(g.report("rankingSubmitted")), false);
        EXPECT_EQ(std::get<int>(g.report("scoresWaiting")), 1);
    }  // the game quits with the score waiting
    server::ServiceOptions o;
    o.secret = "S3CR3T";
    o.databaseFile = (dir / "ranking.sqlite3").string();
    service = std::make_unique<server::Service>(o);
    if (service->start("127.0.0.1", port) != port) GTEST_SKIP() << "the port was taken meanwhile";
    Game g("http://127.0.0.1:" + std::to_string(port), "S3CR3T", outbox);
    ASSERT_TRUE(g.until([&] { return g.e->outbox().waiting() == 0; }));
    auto node = service->store().get({"ranking", "Scene01"});
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node.begin().value()["name"], "ESPERA");
}

// The race of old: the menu's read of the map picked in the panel came back after a
// battle of the other map had started, and its tenth place became the battle's threshold.
TEST_F(Flow, ALateAnswerForAnotherMapLeavesTheThresholdOfTheMapInPlay) {
    for (int s = 1000; s >= 100; s -= 100) store("Scene01", "UM" + std::to_string(s), s);
    for (int s = 9000; s >= 900; s -= 900) store("Scene02", "DOIS" + std::to_string(s), s);
    std::atomic<int> lateOnes{0};
    zbtest::FaultProxy proxy(service->port(), [&](const std::string& method, const std::string& target) {
        if (method == "GET" && target.find("/ranking/Scene02") == 0) {
            ++lateOnes;
            return zbtest::FaultProxy::Rule{zbtest::FaultProxy::Fate::Pass, {}, 1500};
        }
        return zbtest::FaultProxy::Rule{};
    });
    Game g(proxy.url(), "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    g.manager()->SelectMap("Scene02");  // the panel's map: its answer is slow
    g.e->loadScene("Scene01");
    ASSERT_TRUE(g.until([&] { return g.e->settings().getString(menu::kThresholdMapKey) == "Scene01"; }));
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 100);
    // Every Scene02 answer has come back by now, and changed nothing.
    const int late = lateOnes;
    ASSERT_GT(late, 0);
    g.until([] { return false; }, 2.5);
    EXPECT_EQ(g.e->settings().getInt("lastHighScore"), 100);
    EXPECT_EQ(g.e->settings().getString(menu::kThresholdMapKey), "Scene01");
    EXPECT_EQ(menu::MenuManager::instance->rankingMap(), "Scene01");
    // A game over on 500 (300 + a round of 200) opens the new-score panel: Scene01's
    // tenth place is 100, Scene02's would have been 900.
    auto* gm = g.e->scene().findFirst<battle::GameManager>();
    auto* rounds = g.e->scene().findFirst<battle::Rounds>();
    gm->score = 300;
    rounds->StartRound();
    gm->lives = 0;
    g.e->frame();
    ASSERT_TRUE(rounds->gameOverKey);
    EXPECT_TRUE(rounds->newScorePanel->activeSelf());
}

TEST_F(Flow, ThePanelsListAlwaysMatchesItsTitle) {
    store("Scene01", "UM", 10);
    store("Scene02", "DOIS", 20);
    zbtest::FaultProxy proxy(service->port(), [&](const std::string& method, const std::string& target) {
        if (method == "GET" && target.find("/ranking/Scene01") == 0)
            return zbtest::FaultProxy::Rule{zbtest::FaultProxy::Fate::Pass, {}, 1200};
        return zbtest::FaultProxy::Rule{};
    });
    Game g(proxy.url(), "S3CR3T");
    g.e->settings().setString("Mapa", "Scene02");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    menu::MenuManager* m = g.manager();
    m->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 2; }));
    EXPECT_EQ(g.rows()[0].first, "DOIS");
    // Campo Verde is slow to answer and Savana quick: chosen one after the other, the
    // list is Savana's under Savana's title, before and after Campo Verde's answer.
    g.e->scene().find("RankingScene01")->get<Button>()->click();
    EXPECT_EQ(m->titleRanking->get<Text>()->text, "RANKING CAMPO VERDE");
    EXPECT_TRUE(g.rows().empty());
    ASSERT_TRUE(g.notice() && g.notice()->activeSelf());
    EXPECT_EQ(g.notice()->get<Text>()->text, "A carregar o ranking…");
    g.e->frames(3);
    g.e->scene().find("RankingScene02")->get<Button>()->click();
    EXPECT_EQ(m->titleRanking->get<Text>()->text, "RANKING SAVANA");
    ASSERT_TRUE(g.until([&] { return g.rows().size() == 2; }));
    EXPECT_EQ(g.rows()[0].first, "DOIS");
    EXPECT_FALSE(g.notice()->activeSelf());
    g.until([] { return false; }, 2.0);
    EXPECT_EQ(m->titleRanking->get<Text>()->text, "RANKING SAVANA");
    ASSERT_EQ(g.rows().size(), 2u);
    EXPECT_EQ(g.rows()[0].first, "DOIS");
    EXPECT_EQ(m->rankingMap(), "Scene02");
}

TEST_F(Flow, ThePanelSaysWhenTheRankingCannotBeRead) {
    Game g("http://127.0.0.1:" + std::to_string(zbtest::closedPort()), "S3CR3T");
    g.e->loadSceneNow("Menu");
    g.e->frame();
    g.manager()->OpenRanking(true);
    ASSERT_TRUE(g.until([&] { return g.notice() && g.notice()->get<Text>()->text.find("Não foi possível") == 0; }));
    EXPECT_TRUE(g.notice()->activeSelf());
    EXPECT_TRUE(g.rows().empty());
}
