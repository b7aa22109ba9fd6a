// SPDX-License-Identifier: MIT
// A match and its replay: the journal keeps every action at the step it takes effect
// and a digest every 60 steps; a replay played back in another engine gives the same
// match step for step, and any forged part of it is caught, with the reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "battle/rounds.h"
#include "bot/bot.h"
#include "content/content.h"
#include "match/match_journal.h"
#include "match/replay_record.h"
#include "replay/player.h"
#include "replay/state_hash.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/tags.h"

using namespace engine;
using match::ActionKind;

namespace {

// A bot's match on a map, recorded: the replay as the journal has it after `steps`.
match::Replay recordBotMatch(const char* map, std::uint64_t seed, int steps) {
    EngineOptions options = quiet();
    options.seed = seed;
    Engine e(options);
    content::installContent(e, zbtest::sharedContent());
    bot::Bot player(e);
    player.attach();
    e.loadSceneNow(map);
    for (int i = 0; i < steps; ++i) e.frame();
    match::MatchJournal* journal = match::MatchJournal::of(e);
    if (!journal) ADD_FAILURE() << "no journal in " << map;
    return journal ? journal->snapshot() : match::Replay{};
}

replay::Verdict playBack(const match::Replay& r, int extraFrames = 10) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    replay::Player player(e, r);
    player.start();
    const int most = static_cast<int>(r.outcome.steps) + extraFrames;
    for (int i = 0; i < most && !player.finished(); ++i) e.frame();
    return player.verdict();
}

const match::Replay& botMatch() {
    // Long enough for towers, upgrades, a few rounds and fast-forward; shared by the tests.
    static const match::Replay r = recordBotMatch("Scene01", 5, 5400);
    return r;
}

int count(const match::Replay& r, ActionKind kind) {
    return static_cast<int>(std::count_if(r.actions.begin(), r.actions.end(), [&](auto& a) { return a.kind == kind; }));
}

TEST(Replay, ABotMatchReplaysStepForStep) {
    const match::Replay& r = botMatch();
    ASSERT_EQ(r.outcome.steps, 5400u);
    ASSERT_EQ(r.hashes.size(), 90u);
    // The comparison proves something only if the match did things.
    EXPECT_GE(count(r, ActionKind::PlaceTower), 3);
    EXPECT_GE(count(r, ActionKind::UpgradeTower), 1);
    EXPECT_GE(count(r, ActionKind::Start), 1);
    EXPECT_GT(r.outcome.score, 0);
    EXPECT_EQ(r.header.map, "Scene01");
    EXPECT_EQ(r.header.dataDigest, content::loadGameData()->digest);

    const replay::Verdict v = playBack(match::decodeReplay(match::encodeReplay(r)).replay);
    EXPECT_TRUE(v.holds()) << v.refused;
    EXPECT_EQ(v.hashesChecked, 90u);
    EXPECT_EQ(v.hashesMatched, 90u);
    EXPECT_EQ(v.replayed, r.outcome);
}

// Each forgery of a real replay, with what gives it away.
struct Forgery {
    const char* what;
    void (*change)(match::Replay&);
    bool refused;         // an action the game would not take (else: a digest or the outcome differs)
    const char* reason;   // part of the refusal
};

const Forgery kForgeries[] = {
    {"a higher score", [](match::Replay& r) { r.outcome.score += 1000; }, false, ""},
    {"a later round", [](match::Replay& r) { r.outcome.round += 1; }, false, ""},
    {"no continue claimed where one was used",
     [](match::Replay& r) { r.outcome.fullContinues = 1; }, false, ""},
    {"a digest changed", [](match::Replay& r) { r.hashes[40] ^= 1u; }, false, ""},
    {"a tower moved",
     [](match::Replay& r) {
         for (auto& a : r.actions)
             if (a.kind == ActionKind::PlaceTower) {
                 a.x += 0.01f;
                 return;
             }
     },
     true, "no tower stands there"},
    {"a tower placed on the road",
     [](match::Replay& r) {
         // The spawner stands on the road where every route begins.
         r.actions.insert(r.actions.begin(), {2, ActionKind::PlaceTower, 0, -8.0f, 0.0f});
     },
     true, ""},
    {"a tower bought with money never earned",
     [](match::Replay& r) {
         for (auto& a : r.actions)
             if (a.kind == ActionKind::PlaceTower) a.arg = 8;  // every tower a bazooka
     },
     true, "too little money"},
    {"a continue without a game over",
     [](match::Replay& r) { r.actions.insert(r.actions.begin() + 1, {r.actions[0].step, ActionKind::ContinueFull}); },
     true, "no game over"},
    {"an action taken later",
     [](match::Replay& r) {
         for (auto& a : r.actions)
             if (a.kind == ActionKind::Start) {
                 a.step += 120;
                 break;
             }
         std::stable_sort(r.actions.begin(), r.actions.end(), [](auto& x, auto& y) { return x.step < y.step; });
     },
     false, ""},
    {"another seed", [](match::Replay& r) { r.header.streamState ^= 0x5555u; }, false, ""},
};

class ReplayForgery : public ::testing::TestWithParam<Forgery> {};

TEST_P(ReplayForgery, DoesNotHold) {
    match::Replay r = botMatch();
    GetParam().change(r);
    const match::DecodedReplay d = match::decodeReplay(match::encodeReplay(r));
    if (!d.ok) {
        // Caught by the reader already: as good as refused.
        EXPECT_TRUE(GetParam().refused) << d.error;
        return;
    }
    const replay::Verdict v = playBack(d.replay);
    EXPECT_TRUE(v.finished);
    EXPECT_FALSE(v.holds());
    if (GetParam().refused) {
        EXPECT_NE(v.refused, "");
        EXPECT_NE(v.refused.find(GetParam().reason), std::string::npos) << v.refused;
    } else {
        EXPECT_TRUE(v.firstMismatchStep != 0 || !v.outcomeMatches) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ReplayForgery, ::testing::ValuesIn(kForgeries), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

TEST(Replay, AnotherMapsReplayDoesNotHoldOnThisOne) {
    match::Replay r = botMatch();
    r.header.map = "Scene02";
    EXPECT_FALSE(playBack(r).holds());
}

// The match held still (the menu open, the player looking away) is held at the same
// steps in its replay: without the holds the enemies walk on in the replay while they
// stood still in the match.
TEST(Replay, AMatchHeldByTheMenuAndByLookingAwayReplaysStepForStep) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    auto* gm = battle::GameManager::instance.get();
    auto* rounds = e.scene().findFirst<battle::Rounds>();
    auto* shop = e.scene().find("pistola")->get<towers::DragTowersToPlayGround>();
    ASSERT_TRUE(gm && rounds && shop);
    e.frames(2);
    shop->PlaceAt({-4.0f, 2.0f, 0.0f});
    rounds->StartRound();
    e.frames(400);
    ASSERT_EQ(e.scene().countWithTag(towers::CanonTag()), 1);
    gm->ShowMenuPanel();  // a button: taken between frames
    e.frames(300);
    EXPECT_EQ(e.timeScale(), 0.0f);
    gm->HideTextOfAll();
    e.frames(200);
    e.platform().setPlayerAway(true);  // seen by the hold inside a step
    e.frames(300);
    EXPECT_EQ(e.timeScale(), 0.0f);
    e.platform().setPlayerAway(false);
    e.frames(600);
    const match::Replay r = match::MatchJournal::of(e)->snapshot();
    EXPECT_EQ(count(r, ActionKind::Hold), 2);
    EXPECT_EQ(count(r, ActionKind::Release), 2);
    for (const auto& a : r.actions)
        if (a.kind == ActionKind::Hold || a.kind == ActionKind::Release)
            EXPECT_TRUE(a.arg == battle::PauseHold::Menu || a.arg == battle::PauseHold::Away);

    const replay::Verdict v = playBack(match::decodeReplay(match::encodeReplay(r)).replay);
    EXPECT_TRUE(v.holds()) << v.refused << " first mismatch at " << v.firstMismatchStep;

    match::Replay unheld = r;
    std::erase_if(unheld.actions, [](const auto& a) { return a.kind == ActionKind::Hold || a.kind == ActionKind::Release; });
    EXPECT_FALSE(playBack(unheld).holds());
}

// An action taken late in a step (a key read by a frame step) or between steps (a
// script, a test) counts from the next step, and is done there, in its input: where a
// replay puts it. Done at once between steps, a tower would start a step early and a
// pause would stop the next step's clock, and the replay would part from the match.
TEST(MatchJournal, AnActionTakenOutsideAStepsInputTakesEffectInTheNextStepsInput) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    e.frames(3);
    auto* rounds = e.scene().findFirst<battle::Rounds>();
    auto* journal = match::MatchJournal::of(e);
    ASSERT_TRUE(rounds && journal);
    const std::uint32_t now = journal->step();  // the next step, between frames
    // Between frames: done in the coming step's input, and counted there.
    rounds->StartRound();
    EXPECT_TRUE(journal->actions().empty());
    EXPECT_FALSE(rounds->Generating());
    e.frame();
    ASSERT_EQ(journal->actions().size(), 1u);
    EXPECT_EQ(journal->actions()[0].step, now);
    EXPECT_TRUE(rounds->Generating());

    struct PauseInFrame final : Component {
        Ref<battle::Rounds> rounds;
        bool done = false;
        void onFrame() override {
            if (!done && rounds) rounds->PauseRound();
            done = true;
        }
    };
    e.scene().create("presser").add<PauseInFrame>().rounds = *rounds;
    const std::uint32_t pressedIn = journal->step();
    e.frame();  // the press, inside the step: nothing yet
    EXPECT_EQ(e.timeScale(), 1.0f);
    EXPECT_EQ(journal->actions().size(), 1u);
    e.frame();  // done at the start of this one
    EXPECT_EQ(e.timeScale(), 0.0f);
    ASSERT_EQ(journal->actions().size(), 2u);
    EXPECT_EQ(journal->actions()[1].kind, ActionKind::Pause);
    EXPECT_EQ(journal->actions()[1].step, pressedIn + 1);
}

// While a replay plays, what the watcher presses does not reach the match.
TEST(MatchJournal, DuringPlayBackThePlayersOwnActionsAreRefused) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    replay::Player player(e, botMatch());
    player.start();
    e.frames(30);
    auto* rounds = e.scene().findFirst<battle::Rounds>();
    auto* gm = battle::GameManager::instance.get();
    auto* journal = match::MatchJournal::of(e);
    ASSERT_TRUE(rounds && gm && journal);
    const std::size_t taken = journal->actions().size();
    rounds->Restart();
    rounds->StartRound();
    gm->BackToMenu();
    auto* shop = e.scene().find("pistola")->get<towers::DragTowersToPlayGround>();
    EXPECT_FALSE(shop->PlaceAt({3.0f, 3.0f, 0.0f}));
    EXPECT_EQ(journal->actions().size(), taken);
    e.frames(2);
    EXPECT_EQ(e.sceneName(), "Scene01");
    for (int i = 0; i < 5400 && !player.finished(); ++i) e.frame();
    EXPECT_TRUE(player.verdict().holds()) << player.verdict().refused;
}

}  // namespace
