// What the battle shows a player beyond its counters: a kill's pay once, summed; lost
// lives flashed with their number; prices out of reach in red.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/quiet_engine.h"
#include "battle/game_manager.h"
#include "content/content.h"
#include "content/templates.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/ui.h"

using namespace engine;

namespace {

class Feedback : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;

    void SetUp() override {
        content::installContent(e, {});
        e.loadSceneNow("Scene01");
        e.frame();
        gm = e.scene().findFirst<battle::GameManager>();
        ASSERT_NE(gm, nullptr);
    }

    int count(const std::string& name) {
        int n = 0;
        for (auto& o : e.scene().objects()) n += o && o->alive() && o->name() == name ? 1 : 0;
        return n;
    }
    Text* firstText(const std::string& name) {
        Object* o = e.scene().find(name);
        return o ? o->getInChildren<Text>() : nullptr;
    }
};

TEST_F(Feedback, ASoldiersKillShowsItsWholePayOnceWhereItFell) {
    Object& o = e.scene().instantiate(content::enemyTemplate(), {-2, 0.5f, 0});
    auto* enemy = o.get<enemies::Enemy>();
    enemy->enemyClass = 1;
    enemy->enemyLifeCount = 0;  // dead from its first frame on
    o.get<enemies::FollowPath>()->movementSpeed = 0.0f;
    Ref<Object> ref = o;
    const int before = gm->money;
    int most = 0;
    for (int i = 0; i < 40 && ref; ++i) {
        e.frame();
        most = std::max(most, count("Pay"));
    }
    ASSERT_FALSE(ref);  // removed half a second after its death
    EXPECT_EQ(most, 1);
    Text* pay = firstText("Pay");
    ASSERT_NE(pay, nullptr);
    EXPECT_EQ(pay->text, "+$" + std::to_string(gm->money - before));
    EXPECT_GT(gm->money - before, 20);  // a soldier pays on every frame of its death
    e.frames(120);
    EXPECT_EQ(count("Pay"), 0);  // faded out and gone
}

TEST_F(Feedback, LostLivesFlashTheCounterAndShowHowMany) {
    Text* lives = gm->livesText.get();
    ASSERT_NE(lives, nullptr);
    const Color normal = lives->color;
    gm->lives -= 7;
    e.frame();
    Text* lost = firstText("Lives lost");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->text, "\u22127");
    EXPECT_NE(lives->color, normal);
    e.frames(150);
    EXPECT_EQ(lives->color, normal);
    EXPECT_EQ(count("Lives lost"), 0);
}

TEST_F(Feedback, APriceOutOfReachIsRed) {
    Object* slot = e.scene().find("Slot bazuca");
    ASSERT_NE(slot, nullptr);
    Text* price = slot->findChild("Price")->get<Text>();
    gm->money = 0;
    e.frame();
    const Color poor = price->color;
    gm->money = 1000000;
    e.frame();
    EXPECT_NE(price->color, poor);
    EXPECT_GT(poor.r, poor.g * 2);  // red, not the gold of an affordable price
}

}  // namespace
