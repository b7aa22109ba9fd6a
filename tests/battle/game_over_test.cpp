// SPDX-License-Identifier: MIT
// The end of a match: the game-over step, the new-score threshold, the two continues
// and their availability, the restart, and the rewarded video's debug line.
#include <gtest/gtest.h>

#include "battle/rounds.h"
#include "menu/menu_manager.h"
#include "tests/enemies/enemy_scene.h"

using namespace engine;
using battle::Rounds;

namespace {

// Ads that answer a rewarded video as a player may: watched to the end, skipped, or
// never (the video failed to show).
class AnsweringAds final : public Ads {
public:
    // Skipped still reports back, with false, whereas Never leaves the callback uncalled.
    enum class Answer { Completed, Skipped, Never };
    explicit AnsweringAds(Answer a) : answer_(a) {}
    // The request is recorded before the answer is chosen, so calls() shows it even when no answer
    // follows. The callback runs inside this call, so the outcome is known by the time the caller
    // continues.
    void showRewardedVideo(RewardCallback onComplete) override {
        calls_.push_back("rewarded");
        if (answer_ == Answer::Never) return;
        onComplete(answer_ == Answer::Completed, "test network");
    }

private:
    Answer answer_;
};

// A battle's round controller with its panels, HUD buttons, the upgrade panel and,
// unless asked for, no spawner: the tests place enemies and towers themselves.
struct Match {
    Engine engine{zbtest::quiet()};
    battle::GameManager* gm = nullptr;
    Rounds* rounds = nullptr;
    Object* startButton = nullptr;
    Object* pauseButton = nullptr;
    Object* upgradePanel = nullptr;
    Button* rewBtn = nullptr;
    Object* blocker = nullptr;
    const Tag enemyTag = Tag::of("Enemy");
    const Tag canonTag = Tag::of("Canon");
    static constexpr int kStartMoney = 600;
    static constexpr int kStartLives = 10;

    battle::EnemyGenerator* spawner = nullptr;

    explicit Match(std::unique_ptr<Ads> ads = nullptr, bool withSpawner = false) {
        if (ads) engine.setAds(std::move(ads));
        zbtest::makeAudio(engine, {"Voz1", "Voz2", "Voz3", "Voz4", "Voz5", "Voz6", "Voz7"});
        Scene& s = engine.scene();
        s.beginBuild();
        Object& hud = s.create("HUD");
        auto button = [&](const char* name, Object& parent) {
            Object& b = s.create(name, &parent);
            b.add<UiImage>();
            b.add<Button>();
            return &b;
        };
        auto panel = [&](const char* name) {
            Object& o = s.create(name, &hud);
            o.setActive(false);
            return Ref<Object>(o);
        };
        auto label = [&](const char* name) { return Ref<Text>(s.create(name, &hud).add<Text>()); };
        startButton = button("StartButton", hud);
        pauseButton = button("PauseButton", hud);
        upgradePanel = &s.create("UpgradeTowerPanel", &hud);
        upgradePanel->add<Group>();

        Object& manager = s.create("GameManager");
        gm = &manager.add<battle::GameManager>();
        gm->sceneName = "Scene01";
        gm->money = kStartMoney;
        gm->lives = kStartLives;
        gm->scoreText = label("Score");
        gm->bgMenu = panel("BgMenu");
        rounds = &manager.add<Rounds>();
        rounds->start = startButton;
        rounds->pause = pauseButton;
        rounds->newGamePanel = panel("GameOverPanel");
        rounds->rewardPanel = panel("RewardPanel");
        rounds->newScorePanel = panel("NewScorePanel");
        rounds->fullContinuePanel = s.create("FullContinuePanel", &hud);
        rewBtn = button("VideoContinue", hud)->get<Button>();
        rewBtn->interactable = false;
        rounds->rewBtn = *rewBtn;
        rewBtn->bind(*rounds, "RewardLives", false);
        rounds->roundGameOver = label("RoundReached");
        rounds->scoreGameOver = label("FinalScore");
        rounds->scoreSaveRanking = label("ScoreToSend");
        for (int k = 1; k <= 7; ++k) rounds->roundValues.push_back({k + 1, 0.5f});
        if (withSpawner) spawner = &zbtest::makeSpawner(engine);
        s.endBuild();
        pauseButton->setActive(false);
        engine.frame();
    }

    // A bare tagged object is enough, because the field is counted by tag. It has no enemy
    // behaviour, so it never walks or costs a life, and it stays until it is destroyed.
    Object& place(const Tag& tag) {
        Object& o = engine.scene().create(tag == enemyTag ? "Enemy" : "Tower");
        o.setTag(tag);
        return o;
    }
    // Starts the round with an enemy on the field and runs it past the closing time,
    // so that from here every frame without an enemy closes one round.
    void startPastTheThreshold() {
        // Placed before the round starts, so the field is not empty when the closing time arrives.
        // A restart or a continue clears the enemies, this one included, and leaves the pointer
        // stale; call this function again after either and before closeRounds.
        blocker = &place(enemyTag);
        rounds->StartRound();
        // At 60 frames per second this is about 1.7 seconds of play.
        engine.frames(100);
    }
    // Closes n rounds one after another; needs startPastTheThreshold first. Starting in round 1,
    // closeRounds(2) leads to round 3.
    void closeRounds(int n) {
        for (int i = 0; i < n; ++i) {
            engine.scene().destroy(blocker);
            // A third frame with an empty field would close another round, so the count must be
            // exactly two before the next blocker is placed.
            engine.frames(2);  // gone at the end of the first, the round closes in the second
            blocker = &place(enemyTag);
        }
    }
    // Runs a single frame, which is all the game-over step needs, but only while a round is
    // running; before StartRound the lives drop and nothing else happens.
    void loseAllLives(int lives = 0) {
        gm->lives = lives;
        engine.frame();
    }
    // Returns the last n lines, oldest first. With fewer than n in the history it starts at 0 and
    // returns them all; the size check keeps the unsigned subtraction from wrapping.
    std::vector<std::string> lastLogLines(std::size_t n) {
        const auto& h = engine.log().history();
        std::vector<std::string> out;
        for (std::size_t i = h.size() >= n ? h.size() - n : 0; i < h.size(); ++i) out.push_back(h[i].text);
        return out;
    }
};

// Match is a base here so that each test has its members at hand, while table tests build a
// separate Match for each case.
class GameOverTest : public ::testing::Test, public Match {};

// One life left is still play; 0 and anything below it ends the match. The two closed rounds put
// the end in round 3, so the final score is 45 + 600 = 645, the same as on the HUD.
TEST(GameOver, LivesAtZeroOrBelowEndTheMatchOnceWithTheRoundAndScoreOfThatMoment) {
    struct Case {
        int lives;
        bool over;
    } cases[] = {{1, false}, {0, true}, {-4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        Match m;
        m.startPastTheThreshold();
        m.closeRounds(2);
        m.gm->lives = 3;
        m.gm->score = 45;
        m.engine.frame();
        // Cleared after the lead-up, so the three lines counted below can only come from the
        // game-over step.
        m.engine.log().clearHistory();
        m.loseAllLives(c.lives);
        EXPECT_EQ(m.rounds->gameOverKey, c.over);
        EXPECT_EQ(m.rounds->newGamePanel->activeSelf(), c.over);
        EXPECT_EQ(m.engine.timeScale(), c.over ? 0.0f : 1.0f);
        if (!c.over) continue;
        EXPECT_EQ(m.rounds->roundGameOver->text, "3");
        EXPECT_EQ(m.rounds->scoreGameOver->text, std::to_string(45 + 3 * 200));
        EXPECT_EQ(m.rounds->scoreGameOver->text, m.gm->scoreText->text);
        // The field is frozen, not cleared, and the step runs once.
        EXPECT_EQ(m.engine.scene().countWithTag(m.enemyTag), 1);
        // The round still counts as running behind the panel; a continue or a restart is what ends
        // it.
        EXPECT_TRUE(m.rounds->Generating());
        // The lives stay at or below 0 in all these frames, so a step without a guard would log
        // and count again in each.
        m.engine.frames(30);
        EXPECT_EQ(m.engine.log().history().size(), 3u);
        EXPECT_EQ(m.engine.counters().get("gameOvers"), 1);
    }
}

TEST(GameOver, TheWaveThatEndedTheMatchClosesUnderThePanelOnceAndTheOfferedScoreStays) {
    // The last enemy of a wave gets through and takes the last lives: the wave is out
    // and gone, so its round closes in the frozen match, as any round does (bonus,
    // next round, one more toward the video continue), and only that one.
    Match m(nullptr, true);
    m.rounds->StartRound();
    // Every enemy but the last is shot as it comes out.
    for (int f = 0; f < 600 && !m.rounds->WaveReleased(); ++f) {
        m.engine.frame();
        if (!m.rounds->WaveReleased())
            for (Object* o : m.engine.scene().withTag(m.enemyTag)) m.engine.scene().destroy(*o);
    }
    ASSERT_TRUE(m.rounds->WaveReleased());
    m.engine.frames(120);  // past the closing time, the last enemy still walking
    ASSERT_EQ(m.rounds->CurrentRound(), 1);
    m.gm->score = 300;
    const int money = m.gm->money;
    for (Object* o : m.engine.scene().withTag(m.enemyTag)) m.engine.scene().destroy(*o);
    m.gm->lives = -1;
    m.engine.frames(10);
    ASSERT_TRUE(m.rounds->gameOverKey);
    EXPECT_EQ(m.rounds->CurrentRound(), 2);
    EXPECT_EQ(m.gm->money, money + 51);
    EXPECT_EQ(m.rounds->rewardRounds, 1);
    EXPECT_EQ(m.engine.counters().get("roundsClosed"), 1);
    // The panels keep the score of the moment the match ended: it is what is sent.
    const std::string shown = std::to_string(300 + 1 * 200);
    EXPECT_EQ(m.rounds->roundGameOver->text, "1");
    EXPECT_EQ(m.rounds->scoreGameOver->text, shown);
    EXPECT_EQ(m.rounds->scoreSaveRanking->text, shown);
}

// Both conditions are needed: lives at 0 or below and a running round. Five frames with lives at
// -2 do nothing, then the first frame after the start ends the match.
TEST_F(GameOverTest, TheGameOverStepWaitsForARunningRound) {
    loseAllLives(-2);
    engine.frames(5);
    EXPECT_FALSE(rounds->gameOverKey);
    EXPECT_FALSE(rounds->newGamePanel->activeSelf());
    rounds->StartRound();
    engine.frame();
    EXPECT_TRUE(rounds->gameOverKey);
}

TEST(GameOver, NewScorePanelOpensWhenTheFinalScoreReachesTheStoredTenthPlace) {
    // Final score: 300 + round 1 × 200 = 500.
    struct Case {
        const char* what;
        const char* map;  // whose ranking the stored threshold is; nullptr: none stored
        int threshold;
        bool opens;
        int used;  // the threshold the game over went by
    } cases[] = {{"never stored", nullptr, 0, true, 0},
                 {"equal", "Scene01", 500, true, 500},
                 {"one above the score", "Scene01", 501, false, 501},
                 {"below", "Scene01", 20, true, 20},
                 // Another map's tenth place says nothing of this one's.
                 {"another map's", "Scene02", 501, true, 0},
                 {"no map named", "", 501, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match m;
        if (c.map) {
            m.engine.settings().setInt("lastHighScore", c.threshold);
            if (*c.map) m.engine.settings().setString(menu::kThresholdMapKey, c.map);
        }
        m.gm->score = 300;
        m.rounds->StartRound();
        m.engine.frame();
        m.engine.log().clearHistory();
        m.loseAllLives();
        EXPECT_EQ(m.rounds->newScorePanel->activeSelf(), c.opens);
        EXPECT_EQ(m.rounds->scoreSaveRanking->text, c.opens ? "500" : "");
        EXPECT_EQ(m.lastLogLines(3), (std::vector<std::string>{std::to_string(c.used), "500",
                                                              c.opens ? "True" : "False"}));
    }
}

// The count goes to 1, survives the restart and reaches 2 in the second match. That game over
// enables the button and sets the count back to 0, so the next continue has to be earned by two
// further rounds.
TEST_F(GameOverTest, VideoContinueComesBackAfterTwoClosedRoundsCountedAcrossARestart) {
    startPastTheThreshold();
    closeRounds(1);
    loseAllLives();
    EXPECT_FALSE(rewBtn->interactable);
    EXPECT_EQ(rounds->rewardRounds, 1);

    rounds->Restart();
    EXPECT_EQ(rounds->rewardRounds, 1);  // the count survives the restart
    // The restart removed the old blocker, so the field has to be set up again before another
    // round is closed.
    startPastTheThreshold();
    closeRounds(1);
    loseAllLives();
    EXPECT_TRUE(rewBtn->interactable);
    EXPECT_EQ(rounds->rewardRounds, 0);

    // Using the continue disables its button at once.
    rewBtn->click();
    EXPECT_FALSE(rewBtn->interactable);
    EXPECT_EQ(gm->lives, 20);
    startPastTheThreshold();
    closeRounds(1);
    loseAllLives();
    EXPECT_FALSE(rewBtn->interactable);  // used, and one round is not enough
    EXPECT_EQ(rounds->rewardRounds, 1);
    rewBtn->click();
    EXPECT_EQ(gm->lives, 0);  // the control refuses while not interactable
    EXPECT_TRUE(rounds->gameOverKey);
}

// The grant does not wait for the advert's answer: even when the callback never comes, lives
// become 20 and money grows by 1000, from 75 to 1075. Adding 20 to the -6 lives would have given
// 14.
TEST(GameOver, VideoContinueGrantsLivesAndMoneyWhateverTheVideoDoes) {
    for (auto answer : {AnsweringAds::Answer::Completed, AnsweringAds::Answer::Skipped, AnsweringAds::Answer::Never}) {
        SCOPED_TRACE(static_cast<int>(answer));
        Match m(std::make_unique<AnsweringAds>(answer));
        m.rounds->StartRound();
        m.engine.frame();
        m.gm->money = 75;
        m.loseAllLives(-6);
        m.rounds->RewardLives(false);
        EXPECT_EQ(m.engine.ads().calls(), std::vector<std::string>{"rewarded"});
        EXPECT_EQ(m.gm->lives, 20);  // set, not added
        EXPECT_EQ(m.gm->money, 1075);
        EXPECT_FALSE(m.rounds->gameOverKey);
        EXPECT_EQ(m.engine.counters().get("continuesUsed"), 1);
    }
}

// After a continue the match stands still: the enemies are gone, but the time scale stays 0 and
// the round timer stays at 0 until the start button is pressed.
TEST_F(GameOverTest, AContinueKeepsTowersRoundAndScoreClearsEnemiesAndWaitsForStart) {
    startPastTheThreshold();
    closeRounds(3);
    for (int i = 0; i < 4; ++i) place(canonTag);
    // A second enemy beside the blocker, so that clearing has to remove more than one.
    place(enemyTag);
    gm->score = 77;
    // Opened first, so the 0 expected after the continue shows that the panel was closed.
    upgradePanel->get<Group>()->alpha = 1.0f;
    engine.frame();
    loseAllLives(-1);
    const int round = rounds->CurrentRound();

    rounds->RewardLives(false);
    EXPECT_FALSE(rounds->newGamePanel->activeSelf());
    EXPECT_TRUE(startButton->activeSelf());
    EXPECT_FALSE(pauseButton->activeSelf());
    EXPECT_FALSE(rounds->Generating());
    EXPECT_EQ(rounds->RoundTimer(), 0.0f);
    EXPECT_EQ(upgradePanel->get<Group>()->alpha, 0.0f);
    EXPECT_FALSE(upgradePanel->get<Group>()->interactable);
    // An empty field would normally let the round close; these frames show that it does not while
    // the match waits.
    engine.frames(60);
    EXPECT_EQ(engine.scene().countWithTag(enemyTag), 0);
    EXPECT_EQ(engine.scene().countWithTag(canonTag), 4);
    EXPECT_EQ(rounds->CurrentRound(), round);
    EXPECT_EQ(gm->round, round);
    EXPECT_EQ(gm->score, 77);
    EXPECT_EQ(engine.timeScale(), 0.0f);
    EXPECT_EQ(rounds->RoundTimer(), 0.0f);

    startButton->get<Button>()->click();
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_TRUE(rounds->Generating());
    // Starting does not move the timer by itself; it advances with the first frame that follows.
    engine.frame();
    EXPECT_GT(rounds->RoundTimer(), 0.0f);
}

// The full continue sets lives to 100 and adds 10000 money, so 10 becomes 10010. Its panel
// disappears with the first use and stays hidden at the next game over; only a restart brings it
// back.
TEST_F(GameOverTest, FullContinueOncePerMatchUntilARestart) {
    rounds->StartRound();
    engine.frame();
    gm->money = 10;
    loseAllLives();
    EXPECT_TRUE(rounds->fullContinuePanel->activeSelf());
    rounds->RewardLives(true);
    EXPECT_EQ(gm->lives, 100);
    EXPECT_EQ(gm->money, 10010);
    EXPECT_TRUE(rounds->fullContinueUsed);
    EXPECT_FALSE(rounds->fullContinuePanel->activeSelf());
    EXPECT_TRUE(engine.ads().calls().empty());  // no video for this one

    // The continue stopped the round, and without a running round the second loss would not reach
    // the game-over step.
    rounds->StartRound();
    loseAllLives();
    EXPECT_TRUE(rounds->gameOverKey);
    EXPECT_FALSE(rounds->fullContinuePanel->activeSelf());

    rounds->Restart();
    EXPECT_TRUE(rounds->fullContinuePanel->activeSelf());
    EXPECT_FALSE(rounds->fullContinueUsed);
}

// Everything that could carry over is given a different value first: round 5, five towers, 35
// money, 1234 score, an open upgrade panel and an open menu background. Restart has to undo each
// of them.
TEST_F(GameOverTest, RestartClearsTheFieldGivesBackTheStartMoneyAndShowsRoundOnesTotal) {
    startPastTheThreshold();
    closeRounds(4);
    for (int i = 0; i < 5; ++i) place(canonTag);
    gm->money = 35;  // spent on the towers
    gm->score = 1234;
    upgradePanel->transform().setLocalScale({1, 1, 1});
    upgradePanel->get<Group>()->alpha = 1.0f;
    gm->bgMenu->setActive(true);
    engine.frame();
    loseAllLives(-3);
    EXPECT_EQ(gm->scoreText->text, std::to_string(1234 + 5 * 200));

    rounds->Restart();
    // A restart sets time running again, unlike a continue, although no round is running until the
    // player starts one.
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(rounds->gameOverKey);
    EXPECT_FALSE(rounds->Generating());
    EXPECT_EQ(rounds->CurrentRound(), 1);
    EXPECT_EQ(rounds->CurrentClass(), 1);
    // The game manager's copy of the class is reset within the call, without waiting for a frame.
    EXPECT_EQ(gm->enemyCcount, 1);
    EXPECT_EQ(gm->money, kStartMoney);
    EXPECT_EQ(gm->lives, kStartLives);
    EXPECT_EQ(gm->score, 0);
    EXPECT_TRUE(startButton->activeSelf());
    EXPECT_FALSE(pauseButton->activeSelf());
    EXPECT_FALSE(rounds->newGamePanel->activeSelf());
    // The open upgrade panel is closed for good, not left as an invisible wall.
    EXPECT_EQ(upgradePanel->transform().localScale().x, 0.0f);
    EXPECT_FALSE(upgradePanel->get<Group>()->interactable);
    EXPECT_FALSE(gm->bgMenu->activeSelf());
    // The whole list is compared, so the restart requests one interstitial and the game over
    // before it requests nothing.
    EXPECT_EQ(engine.ads().calls(), std::vector<std::string>{"interstitial"});

    engine.frames(2);  // the HUD shows the round the controller handed it a frame before
    EXPECT_EQ(engine.scene().countWithTag(canonTag), 0);
    EXPECT_EQ(engine.scene().countWithTag(enemyTag), 0);
    EXPECT_EQ(gm->scoreText->text, "200");
    EXPECT_EQ(gm->round, 1);
    // Nothing spawns and no round closes before start.
    engine.frames(200);
    EXPECT_EQ(rounds->CurrentRound(), 1);
    EXPECT_EQ(rounds->RoundTimer(), 0.0f);
}

// The best is stored at the game over, before any restart: 120 + 4 x 200 = 920.
TEST_F(GameOverTest, TheGameOverAndARestartKeepTheMapsBest) {
    startPastTheThreshold();
    closeRounds(3);
    gm->score = 120;
    engine.frame();
    // The game manager's round is a copy that follows the controller, and the stored values depend
    // on it, so it has to have caught up before the lives run out.
    ASSERT_EQ(gm->round, 4);
    loseAllLives();
    EXPECT_EQ(engine.settings().getInt("Scene01HighScore"), 120 + 4 * 200);
    EXPECT_EQ(engine.settings().getInt("Scene01MaxRound"), 4);
    // A restarted match that does better before its next restart raises the best.
    rounds->Restart();
    // This match is restarted without a game over, yet its 5000 + 200 replaces the 920. It only
    // got to round 1, so the stored round stays 4.
    rounds->StartRound();
    gm->score = 5000;
    engine.frame();
    rounds->Restart();
    EXPECT_EQ(engine.settings().getInt("Scene01HighScore"), 5200);
    EXPECT_EQ(engine.settings().getInt("Scene01MaxRound"), 4);
}

// With no threshold stored, the total of 200 opens the new-score panel by itself; the reward panel
// is opened by hand. Restart closes neither, and CancelReward is what closes the reward panel.
TEST_F(GameOverTest, RestartLeavesTheNewScoreAndRewardPanelsAsTheyAre) {
    rounds->StartRound();
    loseAllLives();
    rounds->rewardPanel->setActive(true);
    ASSERT_TRUE(rounds->newScorePanel->activeSelf());
    rounds->Restart();
    EXPECT_TRUE(rounds->newScorePanel->activeSelf());
    EXPECT_TRUE(rounds->rewardPanel->activeSelf());
    rounds->CancelReward();
    EXPECT_FALSE(rounds->rewardPanel->activeSelf());
}

// The debug flag governs only the report, in the log and in debugText; the callback comes in all
// three cases. The skipped video still counts as closed, with False at the end of its line.
TEST(GameOver, RewardedVideoOutcomeIsLoggedAndShownOnlyWithTheDebugFlag) {
    struct Case {
        bool debug;
        AnsweringAds::Answer answer;
        const char* line;
    } cases[] = {{true, AnsweringAds::Answer::Completed, "Closed rewarded from: test network -> Completed True"},
                 {true, AnsweringAds::Answer::Skipped, "Closed rewarded from: test network -> Completed False"},
                 {false, AnsweringAds::Answer::Completed, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Match m(std::make_unique<AnsweringAds>(c.answer));
        m.engine.ads().debug = c.debug;
        m.rounds->StartRound();
        m.loseAllLives();
        // Drops the game-over lines, so that the outcome is looked for only in what the continue
        // writes.
        m.engine.log().clearHistory();
        m.rounds->RewardLives(false);
        EXPECT_EQ(m.engine.ads().debugText, c.line);
        EXPECT_EQ(m.engine.log().countContaining("Closed rewarded from"), c.debug ? 1 : 0);
        // Without the flag the outcome writes no line, so the last entry is checked only when one
        // is expected.
        if (c.debug) {
            EXPECT_EQ(m.engine.log().history().back().text, c.line);
        }
    }
}

// Calls the callback directly, with no video or match in progress. Each call replaces debugText
// but adds its own line to the log, hence the count of 2.
TEST_F(GameOverTest, CompleteMethodNamesTheAdvertiser) {
    engine.ads().debug = true;
    rounds->CompleteMethod(false, "");
    EXPECT_EQ(engine.ads().debugText, "Closed rewarded from:  -> Completed False");
    rounds->CompleteMethod(true, "Rede X");
    EXPECT_EQ(engine.ads().debugText, "Closed rewarded from: Rede X -> Completed True");
    EXPECT_EQ(engine.log().countContaining("Closed rewarded from"), 2);
}

}  // namespace
