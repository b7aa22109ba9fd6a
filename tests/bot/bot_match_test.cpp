// SPDX-License-Identifier: MIT
// Whole matches played by the bot through the pointer on the real maps: what a player
// who plays on after a game over can count on.
#include <gtest/gtest.h>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "bot/bot.h"
#include "content/content.h"
#include "content/overlays.h"
#include "engine/in_game_ads.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"

using namespace engine;

namespace {

TEST(BotMatch, AfterAGameOverAndARestartEveryRoundStillClosesOnlyAfterItsWave) {
    // Seed 1 on the first map once closed rounds 6 to 57 in 47 frames of its second
    // match, with no enemy on the field, and its money went from 168 to about 80,000.
    EngineOptions options = quiet();
    options.seed = 1;
    Engine e(options);
    content::installContent(e, zbtest::sharedContent());
    bot::Bot player(e);
    player.attach();
    e.loadSceneNow("Scene01");
    e.frame();
    auto* rounds = e.scene().findFirst<battle::Rounds>();
    auto* spawner = e.scene().findFirst<battle::EnemyGenerator>();
    ASSERT_TRUE(rounds && spawner);

    int closed = 0, framesAfterRestart = 0;
    for (int f = 0; f < 60 * 60 * 40 && framesAfterRestart < 3600; ++f) {
        const int round = rounds->CurrentRound();
        const int released = spawner->generatedEnemyCount;
        const int wave = rounds->maxEnemycount;
        e.frame();
        if (e.counters().get("restarts") > 0) ++framesAfterRestart;
        if (rounds->CurrentRound() == round + 1) {
            ++closed;
            ASSERT_GE(released, wave) << "round " << round << " closed at frame " << f << " with " << released
                                      << " of its " << wave << " enemies released";
        }
    }
    ASSERT_GT(e.counters().get("restarts"), 0) << "the bot never lost a match";
    EXPECT_GT(closed, 10);
    EXPECT_EQ(e.counters().get("roundsClosed"), closed);
}

TEST(BotMatch, AfterARestartTheBotClosesTheAdvertAndPlaysOn) {
    // As in a window or a page: the adverts show over the game, and a restart brings one.
    EngineOptions options = quiet();
    options.seed = 3;
    Engine e(options);
    content::installContent(e, {});
    e.setAds(std::make_unique<InGameAds>(e, content::promotions(e), content::overlayStyle(e)));
    bot::Bot player(e);
    player.attach();
    e.loadSceneNow("Scene01");
    e.frame();
    auto* gm = e.scene().findFirst<battle::GameManager>();
    auto* rounds = e.scene().findFirst<battle::Rounds>();
    for (int f = 0; f < 600 && !rounds->Generating(); ++f) e.frame();
    ASSERT_TRUE(rounds->Generating());
    gm->lives = 0;
    bool advertSeen = false;
    for (int f = 0; f < 1200 && !(e.counters().get("restarts") > 0 && rounds->Generating()); ++f) {
        e.frame();
        advertSeen = advertSeen || e.ads().overlayOpen();
    }
    EXPECT_TRUE(advertSeen);
    EXPECT_FALSE(e.ads().overlayOpen());
    EXPECT_EQ(e.counters().get("restarts"), 1);
    EXPECT_TRUE(rounds->Generating()) << "the bot waited behind the advert";
}

}  // namespace
