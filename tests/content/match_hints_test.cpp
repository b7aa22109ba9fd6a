// SPDX-License-Identifier: MIT
// What a leak costs, before it happens: the next wave's card, the skull over an enemy
// that alone would end the match, and the first match's three hints, shown once.
#include <gtest/gtest.h>

#include <stdexcept>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "content/match_hints.h"
#include "content/templates.h"
#include "enemies/enemy.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "towers/shoot.h"

using namespace engine;

namespace {

class MatchHintsTest : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;
    battle::Rounds* rounds = nullptr;

    void SetUp() override {
        content::installContent(e, zbtest::sharedContent());
        load();
    }
    void load() {
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        rounds = e.scene().findFirst<battle::Rounds>();
        ASSERT_TRUE(gm && rounds);
    }
    // A part of the HUD, shown or not.
    Object* hud(const std::string& name) {
        Object* root = e.scene().find("HUD");
        return root ? root->findChild(name) : nullptr;
    }
    bool visible(const std::string& name) {
        Object* o = hud(name);
        if (!o || !o->activeInHierarchy()) return false;
        auto* g = o->get<Group>();
        return !g || g->alpha > 0.0f;
    }
    std::string text(const std::string& name, const char* child = "Text") {
        Object* o = hud(name);
        Object* c = o ? o->findChild(child) : nullptr;
        Text* t = c ? c->get<Text>() : nullptr;
        return t ? t->text : "";
    }
    void press(const std::string& name) {
        Object* o = e.scene().find(name);
        ASSERT_NE(o, nullptr) << name;
        const Vec2 at = o->get<RectTransform>()->screenRect().centre();
        e.input().pointerDown(at);
        e.frame();
        e.input().pointerUp(at);
        e.frame();
    }
    // A tower standing where the shop would have put it.
    Object& placeTower(Vec3 at) {
        Object& tower = e.scene().instantiate(content::towerTemplate(e, "pistola"), at);
        tower.get<towers::Shoot>()->startShooting = true;
        return tower;
    }
    Object& enemyOf(int enemyClass) {
        Object& o = e.scene().instantiate(content::enemyTemplate(), {-20, -20, 0});
        auto* enemy = o.get<enemies::Enemy>();
        enemy->enemyClass = enemyClass;
        enemy->enemyLifeCount = 100;
        return o;
    }
    content::WavePreview& preview() {
        Object* card = hud("NextWave");
        auto* p = card ? card->get<content::WavePreview>() : nullptr;
        if (!p) throw std::runtime_error("no next-wave card");
        return *p;
    }
    bool cardPart(const char* part) {
        Object* card = hud("NextWave");
        Object* o = card ? card->findChild(part) : nullptr;
        return o && o->activeSelf();
    }
};

TEST_F(MatchHintsTest, TheCardShowsTheWaveToComeAndWhatEachOfItTakes) {
    // Before the first round: the wave that start sends.
    EXPECT_EQ(preview().Round(), 1);
    EXPECT_EQ(preview().EnemyClass(), 1);
    const int firstWave = rounds->WaveSizeFor(1, 1);
    EXPECT_EQ(text("NextWave", "Size"), tr(Tx::WaveSoldiers, {std::to_string(firstWave)}));
    EXPECT_EQ(text("NextWave", "Cost"), tr(Tx::LeakCost, {"7"}));
    EXPECT_FALSE(preview().Lethal());

    // While it runs the card looks one wave ahead: round 2 brings class 2, round 3 the
    // first vehicles, each of which alone takes more than the 10 lives.
    press("StartButton");
    e.frame();
    EXPECT_EQ(preview().Round(), 2);
    EXPECT_EQ(preview().EnemyClass(), 2);
    EXPECT_EQ(text("NextWave", "Size"), tr(Tx::WaveSoldiers, {std::to_string(rounds->WaveSizeFor(2, 2))}));
}

TEST_F(MatchHintsTest, AWaveThatAloneEndsTheMatchIsMarked) {
    struct Case {
        int lives;
        bool lethal;
    };
    // A soldier takes 7: lethal from 7 lives down, not at 8.
    for (const Case c : {Case{10, false}, Case{8, false}, Case{7, true}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.lives);
        gm->lives = c.lives;
        e.frame();
        EXPECT_EQ(preview().Lethal(), c.lethal);
        EXPECT_EQ(cardPart("Ends"), c.lethal);
        EXPECT_EQ(cardPart("Danger"), c.lethal);
    }
}

TEST_F(MatchHintsTest, TheCardMarksTheFirstVehiclesWithTheStartLives) {
    // Round 2 runs: the card shows round 3, whose vehicles take 15 each.
    press("StartButton");
    for (int i = 0; i < 40000 && rounds->CurrentRound() < 2; ++i) {
        // Nothing defends: every enemy takes its lives, so keep the match alive.
        gm->lives = 1000;
        e.frame();
    }
    gm->lives = 10;
    e.frame();
    ASSERT_EQ(rounds->CurrentRound(), 2);
    EXPECT_EQ(preview().EnemyClass(), 3);
    EXPECT_TRUE(preview().Lethal());
    // The first map sends its first vehicle alone: one, not "1 VEÍCULOS".
    const int size = rounds->WaveSizeFor(3, 3);
    EXPECT_EQ(text("NextWave", "Size"), tr(size == 1 ? Tx::WaveVehicle : Tx::WaveVehicles, {std::to_string(size)}));
    EXPECT_EQ(text("NextWave", "Cost"), tr(Tx::LeakCost, {"15"}));
}

TEST_F(MatchHintsTest, AnEnemyThatAloneWouldEndTheMatchWearsASkull) {
    Object& soldier = enemyOf(1);
    Object& vehicle = enemyOf(3);
    Object& tank = enemyOf(7);
    auto marked = [](Object& o) { return o.child(content::kEnemyDangerChild)->activeSelf(); };
    struct Case {
        int lives;
        bool soldier, vehicle, tank;
    };
    for (const Case c : {Case{100, false, false, false}, Case{50, false, false, true}, Case{15, false, true, true},
                         Case{8, false, true, true}, Case{7, true, true, true}, Case{60, false, false, false}}) {
        SCOPED_TRACE(c.lives);
        gm->lives = c.lives;
        e.frame();
        EXPECT_EQ(marked(soldier), c.soldier);
        EXPECT_EQ(marked(vehicle), c.vehicle);
        EXPECT_EQ(marked(tank), c.tank);
    }
    // A dying enemy goes nowhere: no mark.
    gm->lives = 5;
    soldier.get<enemies::Enemy>()->enemyLifeCount = 0;
    e.frame();
    EXPECT_FALSE(marked(soldier));
}

TEST_F(MatchHintsTest, TheFirstMatchShowsEachHintAtItsMomentAndTheNextNone) {
    ASSERT_EQ(e.settings().getInt(content::FirstHints::kKey), 0);
    EXPECT_TRUE(visible("Arrasta"));
    EXPECT_FALSE(visible("HintStart"));
    EXPECT_FALSE(visible("HintLeak"));

    // A panel open over it: the hint steps aside, and comes back with the panel gone.
    gm->SetTextOfPistola();
    e.frame();
    EXPECT_FALSE(visible("Arrasta"));
    gm->HideTextOfAll();
    e.frame();

    // A tower stands: the drag hint is done, the start hint shows.
    placeTower({-5.5f, 2.6f, 0});
    e.frame();
    EXPECT_FALSE(visible("Arrasta"));
    EXPECT_TRUE(visible("HintStart"));
    EXPECT_EQ(text("HintStart"), tr(Tx::HintStart));
    EXPECT_EQ(e.settings().getInt(content::FirstHints::kKey), content::FirstHints::Drag);

    // Start: the start hint goes; the first enemy on the road brings the leak hint.
    press("StartButton");
    EXPECT_FALSE(visible("HintStart"));
    for (int i = 0; i < 600 && !e.scene().firstWithTag(Tag::of("Enemy")); ++i) e.frame();
    e.frame();
    EXPECT_TRUE(visible("HintLeak"));
    EXPECT_NE(text("HintLeak").find("7"), std::string::npos) << text("HintLeak");
    EXPECT_EQ(e.settings().getInt(content::FirstHints::kKey),
              content::FirstHints::Drag | content::FirstHints::Start | content::FirstHints::Leak);
    // It stays for a while of play, then goes by itself.
    e.frames(static_cast<int>(content::FirstHints::kLeakSeconds * 60.0f) - 60);
    EXPECT_TRUE(visible("HintLeak"));
    e.frames(120);
    EXPECT_FALSE(visible("HintLeak"));

    // The next match: none of them, at any moment.
    load();
    EXPECT_FALSE(visible("Arrasta"));
    placeTower({-5.5f, 2.6f, 0});
    e.frame();
    EXPECT_FALSE(visible("HintStart"));
    press("StartButton");
    e.frames(600);
    EXPECT_FALSE(visible("HintLeak"));
}

TEST_F(MatchHintsTest, StartingBeforeAnyTowerSkipsTheStartHintButNotTheDragHint) {
    press("StartButton");
    e.frame();
    EXPECT_FALSE(visible("HintStart"));
    EXPECT_TRUE(visible("Arrasta"));
    placeTower({-5.5f, 2.6f, 0});
    e.frame();
    EXPECT_FALSE(visible("Arrasta"));
    EXPECT_FALSE(visible("HintStart"));
}

}  // namespace
