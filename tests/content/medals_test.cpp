// SPDX-License-Identifier: MIT
// Something to strive for: three medals a map, for rounds 10, 20 and 30 reached in a
// match without a continue, kept with the progress and shown on the map's card.
#include <gtest/gtest.h>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "content/match_record.h"
#include "engine/ui.h"
#include "menu/progress.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"

using namespace engine;

namespace {

// Plays Scene01 without fighting and checks which medal bits end up in the settings, then checks
// that the menu cards light up from those same bits. The fixture loads the map and keeps its
// Rounds object. Tests step that object forward through reach and read the stored result through
// medals. The menu test needs no match: it writes the bits itself before loading the menu.
class MedalsTest : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::Rounds* rounds = nullptr;

    void SetUp() override {
        content::installContent(e, zbtest::sharedContent());
        e.loadSceneNow("Scene01");
        e.frame();
        rounds = e.scene().findFirst<battle::Rounds>();
        ASSERT_NE(rounds, nullptr);
    }
    // Rounds go by as the hand control moves them on (no wave needed).
    void reach(int round) {
        // A target already reached skips the loop, so only the closing frame runs; reach never
        // moves the round back.
        while (rounds->CurrentRound() < round) {
            rounds->NextRound();
            e.frame();
        }
        e.frame();
    }
    int medals() { return menu::ReadMedals(e.settings(), "Scene01"); }
};

TEST_F(MedalsTest, AMatchWithoutAContinueWinsTheMedalsOfItsRounds) {
    reach(9);
    // The value is a bit mask: round 10 adds 1 and round 20 adds 2, so both together read 3.
    EXPECT_EQ(medals(), 0);
    reach(10);
    EXPECT_EQ(medals(), 1);
    reach(20);
    EXPECT_EQ(medals(), 3);
}

TEST_F(MedalsTest, AContinueEndsTheChanceInThatMatchAndARestartGivesItBack) {
    reach(12);
    ASSERT_EQ(medals(), 1);
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        rounds->RewardLives(full);
        e.frame();
        // The first pass goes from 12 to 22, crossing round 20 with the mask still 1; the second
        // goes from 20 to 30.
        reach(rounds->CurrentRound() + 10);
        EXPECT_EQ(medals(), 1);
        rounds->Restart();
        e.frame();
        EXPECT_EQ(rounds->CurrentRound(), 1);
        reach(20);
        EXPECT_EQ(medals(), 3);
        // Puts the mask back to 1 so the next pass can tell whether a continued match adds a bit.
        e.settings().setInt("Scene01Medals", 1);
        reach(rounds->CurrentRound());
    }
}

TEST(MedalsOnTheMenu, EachCardLightsTheMedalsOfItsMap) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    // 1 | 4 leaves out the middle bit, so round 30 must light without round 20.
    e.settings().setInt("Scene01Medals", 1 | 4);
    e.loadSceneNow("Menu");
    e.frame();
    auto litOf = [&](const std::string& card, int round) {
        Object* c = e.scene().find(card);
        Object* icon = c ? c->findChild("Stats") : nullptr;
        icon = icon ? icon->findChild("Medals") : nullptr;
        icon = icon ? icon->findChild("Medal " + std::to_string(round)) : nullptr;
        icon = icon ? icon->findChild("Icon") : nullptr;
        UiImage* image = icon ? icon->get<UiImage>() : nullptr;
        // A missing icon fails here, so the false returned below cannot pass as an unlit medal.
        EXPECT_NE(image, nullptr) << card << " " << round;
        return image && image->color.a > 0.9f;
    };
    EXPECT_TRUE(litOf("Map Scene01", 10));
    EXPECT_FALSE(litOf("Map Scene01", 20));
    EXPECT_TRUE(litOf("Map Scene01", 30));
    for (int round : {10, 20, 30}) EXPECT_FALSE(litOf("Map Scene02", round)) << round;
    // Won while the menu shows: the card follows.
    e.settings().setInt("Scene02Medals", 2);
    e.frame();
    EXPECT_TRUE(litOf("Map Scene02", 20));
}

}  // namespace
