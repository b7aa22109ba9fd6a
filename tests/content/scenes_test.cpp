// SPDX-License-Identifier: MIT
// The built scenes keep the contract the game's components look things up by: named
// objects, tags, the enemy's children by index and what every tower template holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "content/content.h"
#include "content/templates.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "enemies/progress_bar.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

using namespace engine;

namespace {

// A point on the road: between the first two nodes of the route's given leg.
Vec2 route(battle::EnemyGenerator* g, int leg, int next) {
    // Uses the first road only. Both arguments are node indexes and must be below that road's node
    // count. The result is the midpoint with z dropped: nodes at (0, 0) and (4, 2) give (2, 1).
    auto& nodes = g->path[0]->pathNodes;
    Vec3 a = nodes[static_cast<std::size_t>(leg)]->transform().position();
    Vec3 b = nodes[static_cast<std::size_t>(next)]->transform().position();
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}


TEST(ScenesTest, BothBattlesHoldEveryNamedObjectAndWorkingParts) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    for (const char* sceneName : {"Scene01", "Scene02"}) {
        SCOPED_TRACE(sceneName);
        e.loadSceneNow(sceneName);
        e.frame();
        Scene& s = e.scene();
        // These strings are the exact names the objects carry, spellings such as "Upgarde"
        // included. Changing one here or in the scene alone breaks the match.
        for (const char* name : {"UpgradeTowerPanel", "SpeedRound", "Sell Tower", "Speed", "Range", "Dano", "Pente",
                                 "Tower Name", "Upgarde Fire Rate", "Upgarde Fire Range", "Upgarde Fire Dano",
                                 "Upgarde Fire Pente", "CloseUpPanel"})
            EXPECT_NE(s.find(name), nullptr) << name;
        // Each weapon needs a shop button named exactly like the weapon. The price is compared
        // with the weapon data, so a scene holding its own outdated price would fail.
        for (const std::string& w : content::weaponNames()) {
            Object* button = s.find(w);
            ASSERT_NE(button, nullptr) << w;
            auto* shop = button->get<towers::DragTowersToPlayGround>();
            ASSERT_NE(shop, nullptr) << w;
            EXPECT_EQ(shop->towerPrice, content::weapon(e, w).price);
            EXPECT_EQ(shop->canon_rangeSprite.size(), 2u);
        }
        auto* gm = s.findFirst<battle::GameManager>();
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->sceneName, sceneName);
        // Rounds is looked up on the manager's own object, so the two components must stay
        // together.
        EXPECT_EQ(gm->object().get<battle::Rounds>()->roundValues.size(), 7u);
        Object* spawner = s.firstWithTag(Tag::of("EnemyGenerator"));
        ASSERT_NE(spawner, nullptr);
        auto* generator = spawner->get<battle::EnemyGenerator>();
        ASSERT_NE(generator, nullptr);
        EXPECT_GE(generator->path.size(), 2u);
        // Two nodes per road is also what the call to route() below relies on, as it reads nodes 0
        // and 1 of the first road. The loop variable hides that function only inside this loop.
        for (auto& route : generator->path) EXPECT_GE(route->NodeCount(), 2);
        // The roads are solid: their points cannot take a tower.
        EXPECT_FALSE(e.physics().overlapPointAll(route(generator, 0, 1)).empty());
    }
}

TEST(ScenesTest, EnemyTemplateHasItsChildrenInOrderAndTheParts) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    // No frame runs after this, so the enemy is examined just as its template built it, before any
    // update could switch children on.
    Object& enemy = e.scene().instantiate(content::enemyTemplate(), {});
    EXPECT_EQ(enemy.tag(), Tag::of("Enemy"));
    // Thirteen children means indexes 0 to 12. The assertion comes first because the loops below
    // dereference child(c) up to index 11.
    ASSERT_GE(enemy.childCount(), 13);
    // Children 0 to 6 are the animated figures and must all start switched off. The order is part
    // of the contract, so a new child put in before them would shift every index.
    for (int c = 0; c < 7; ++c) {
        Object* visual = enemy.child(c);
        EXPECT_NE(visual->get<Animator>(), nullptr) << c;
        EXPECT_TRUE(visual->get<SpriteRenderer>()->figure) << c;
        EXPECT_FALSE(visual->activeSelf()) << c;
    }
    // For children 7 to 11 only the inactive start is fixed; index 12 merely has to exist.
    for (int c = 7; c < 12; ++c) EXPECT_FALSE(enemy.child(c)->activeSelf()) << c;
    EXPECT_NE(enemy.get<enemies::Enemy>(), nullptr);
    EXPECT_NE(enemy.get<enemies::FollowPath>(), nullptr);
    EXPECT_EQ(enemy.get<RigidBody>()->bodyType, BodyType::Kinematic);
    EXPECT_NE(enemy.get<CircleCollider>(), nullptr);
    EXPECT_NE(enemy.get<enemies::Enemy>()->Pb, nullptr);
    EXPECT_GE(enemy.get<enemies::Enemy>()->frames.size(), 2u);
    for (const char* controller : {"corre", "morte", "fumaca"})
        EXPECT_NE(e.resources().load<AnimationController>(controller), nullptr) << controller;
}

TEST(ScenesTest, EveryTowerTemplateMeetsWhatPlacementAndFiringNeed) {
    Engine e(quiet());
    content::installContent(e, zbtest::sharedContent());
    e.loadSceneNow("Scene01");
    for (const std::string& w : content::weaponNames()) {
        SCOPED_TRACE(w);
        Object& tower = e.scene().instantiate(content::towerTemplate(e, w), {});
        EXPECT_EQ(tower.tag(), Tag::of("Canon"));
        auto renderers = tower.getAllInChildren<SpriteRenderer>();
        ASSERT_GE(renderers.size(), 2u);
        // Position 1 in the renderer list matters, not just the name: a sprite added ahead of the
        // range circle would push it to another index.
        EXPECT_EQ(renderers[1]->object().name(), "canon_range");
        auto* shoot = tower.get<towers::Shoot>();
        ASSERT_NE(shoot, nullptr);
        // The reference held by Shoot must be the very child found by name, not another object
        // that looks the same.
        EXPECT_EQ(shoot->CanonRangeCircle.get(), tower.findChild("canon_range"));
        EXPECT_NE(shoot->firePoint, nullptr);
        EXPECT_TRUE(static_cast<bool>(shoot->bullet));
        EXPECT_GT(shoot->fireRange, 0.0f);
        // The animator is expected on the second child, and its controller must know both states
        // by these names.
        auto* animator = tower.child(1)->get<Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_NE(animator->controller()->state("fire"), nullptr);
        EXPECT_NE(animator->controller()->state("reload"), nullptr);
        EXPECT_NE(tower.get<towers::UpgradeTower>(), nullptr);
        EXPECT_EQ(tower.get<towers::UpgradeTower>()->towerName, content::weaponTitle(w));
        // The tower's own collider covers its position.
        auto hits = e.physics().overlapPointAll({0, 0});
        // Compares object addresses, so some other collider that happens to cover the origin,
        // where the tower was placed, does not count.
        EXPECT_NE(std::find_if(hits.begin(), hits.end(), [&](Collider* c) { return &c->object() == &tower; }),
                  hits.end());
        // Every template is placed on the same spot, so this tower is removed and a frame is run
        // before the next pass. Otherwise earlier towers could still be standing at the origin.
        e.scene().destroy(tower);
        e.frame();
    }
}

}  // namespace
