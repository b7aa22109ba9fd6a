// The weapons as the game ships them: their file is checked where it is loaded, and
// every one of the nine real towers hits what stands in its circle, whatever the angle.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/quiet_engine.h"
#include "battle/game_manager.h"
#include "content/content.h"
#include "content/scenes.h"
#include "content/templates.h"
#include "content/weapons.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/physics.h"
#include "engine/reflect.h"
#include "towers/bullet.h"
#include "towers/shoot.h"

using namespace engine;

namespace {

std::string shippedWeapons() {
    std::ifstream in(content::dataDir() + "/weapons.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped file with the first weapon's geometry replaced by `geometry`.
std::string withGeometry(const std::string& geometry) {
    std::string text = shippedWeapons();
    std::size_t at = text.find("\"geometry\"");
    std::size_t end = text.find('}', at);
    return text.substr(0, at) + "\"geometry\": " + geometry + text.substr(end + 1);
}

TEST(WeaponData, TheShippedFileGivesEveryWeaponItsGeometry) {
    auto list = content::parseWeapons(shippedWeapons(), "weapons.json");
    ASSERT_EQ(list.size(), 9u);
    for (auto& w : list) {
        SCOPED_TRACE(w.name);
        EXPECT_GT(w.geometry.towerRadius, 0.0f);
        EXPECT_GT(w.geometry.projectileRadius, 0.0f);
        EXPECT_LE(w.geometry.firePoint.length(), w.geometry.towerRadius);
    }
}

TEST(WeaponData, ABadGeometryStopsTheLoadNamingTheFault) {
    struct Case {
        const char* geometry;
        const char* mustSay;
    };
    const Case cases[] = {
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1})", "shopOffset is missing"},
        {R"({"firePoint": [0, 0], "towerRadius": 0, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "towerRadius must be above 0"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.5, "shopOffset": [0, 0]})",
         "projectileRadius must be above 0 and at most the tower's radius"},
        {R"({"firePoint": [0, 0.45], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "firePoint must lie within the tower's radius"},
        {R"({"firePoint": [0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "firePoint must be a pair"},
        {R"({"firePoint": [0, "up"], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "firePoint[1] must be a number"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 5]})",
         "shopOffset must be at most 2"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0], "spin": 1})",
         "unknown field \"spin\""},
        {R"(3)", "geometry must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        try {
            content::parseWeapons(withGeometry(c.geometry), "weapons.json");
            ADD_FAILURE() << "accepted";
        } catch (const content::DataError& e) {
            EXPECT_NE(std::string(e.what()).find("weapons.json: pistola.geometry"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << e.what();
        }
    }
}

// The catalogue's fixed texts, as the shop shows them for each weapon.
struct CatalogueClaim {
    const char* weapon;
    int range, rate, dano, pente;
};
const CatalogueClaim kCatalogue[] = {
    {"pistola", 5, 13, 8, 10}, {"uzi", 6, 34, 8, 20},  {"fumaca", 5, 5, 0, 1},      {"granada", 5, 4, 20, 1},
    {"molotov", 5, 4, 5, 1},   {"ak47", 8, 50, 20, 30}, {"g3", 20, 7, 50, 7},       {"ponto50", 10, 50, 60, 100},
    {"bazuca", 10, 5, 200, 2},
};

float shootField(const std::string& weapon, const std::string& field) {
    for (auto& cv : content::weapon(weapon).values)
        if (cv.type == "Shoot")
            for (auto& [name, value] : cv.fields)
                if (name == field) {
                    auto f = convertValue(value, ValueKind::Float);
                    return f ? std::get<float>(*f) : 0.0f;
                }
    ADD_FAILURE() << weapon << " has no Shoot." << field;
    return 0.0f;
}

int sign(float x) { return (x > 0.0f) - (x < 0.0f); }

TEST(WeaponData, ATowerStartsWithTheCataloguesMagazineAndDamageAndRanksAsItRanks) {
    for (const CatalogueClaim& a : kCatalogue) {
        SCOPED_TRACE(a.weapon);
        EXPECT_EQ(shootField(a.weapon, "firePente"), static_cast<float>(a.pente));
        EXPECT_EQ(shootField(a.weapon, "fireDano"), static_cast<float>(a.dano));
        for (const CatalogueClaim& b : kCatalogue) {
            SCOPED_TRACE(b.weapon);
            EXPECT_EQ(sign(shootField(a.weapon, "fireRange") - shootField(b.weapon, "fireRange")),
                      sign(static_cast<float>(a.range - b.range)));
            // A higher rate is a shorter fire interval.
            EXPECT_EQ(sign(shootField(b.weapon, "fireRate") - shootField(a.weapon, "fireRate")),
                      sign(static_cast<float>(a.rate - b.rate)));
        }
    }
}

class RealTowers : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;
    Ref<enemies::DrawPath> farRoute;

    void SetUp() override {
        content::installContent(e, {});
        e.loadSceneNow("Scene01");
        gm = e.scene().findFirst<battle::GameManager>();
        // A route far off the field: the target stands still (speed 0) and never arrives.
        Object& path = e.scene().create("Far route");
        auto& draw = path.add<enemies::DrawPath>();
        for (int i = 0; i < 8; ++i)
            e.scene().create("node", &path).transform().setPosition({100.0f + 10.0f * static_cast<float>(i), 100, 0});
        draw.CollectNodes();
        farRoute = draw;
    }

    Object& standingEnemy(Vec2 at) {
        Object& o = e.scene().instantiate(content::enemyTemplate(), {at.x, at.y, 0});
        auto* enemy = o.get<enemies::Enemy>();
        enemy->enemyLifeCount = 1000000;
        enemy->enemyClass = 1;
        auto* follow = o.get<enemies::FollowPath>();
        follow->path = farRoute;
        follow->movementSpeed = 0.0f;
        follow->nodeID = 1;
        return o;
    }
};

TEST_F(RealTowers, EveryShotOfEveryWeaponHitsATargetAtEveryFifteenDegrees) {
    const Vec2 centre{-1.0f, 0.2f};
    for (const std::string& name : content::weaponNames()) {
        SCOPED_TRACE(name);
        for (int degrees = 0; degrees < 360; degrees += 15) {
            SCOPED_TRACE(degrees);
            Object& tower = e.scene().instantiate(content::towerTemplate(name), {centre.x, centre.y, 0});
            auto* shoot = tower.get<towers::Shoot>();
            shoot->startShooting = true;
            const float a = static_cast<float>(degrees) * kDegToRad;
            const float r = shoot->fireRange * 0.8f;
            Object& target = standingEnemy({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
            const int shotsBefore = e.counters().get("shotsFired");
            const int hitsBefore = gm->score;
            e.frames(2);
            // A tap on the tower lands on the tower, never on the shot leaving it.
            Collider* tapped = e.physics().overlapPoint(centre);
            ASSERT_NE(tapped, nullptr);
            EXPECT_EQ(&tapped->object(), &tower);
            e.frames(60);
            // Then no new shots; the ones in flight land (or fly out of range).
            shoot->startShooting = false;
            e.frames(150);
            const int shots = e.counters().get("shotsFired") - shotsBefore;
            EXPECT_GE(shots, 1);
            EXPECT_EQ(gm->score - hitsBefore, shots) << "shots that touched nothing";
            e.scene().destroy(tower);
            e.scene().destroy(target);
            e.frame();
            EXPECT_TRUE(e.scene().findAll<towers::Bullet>().empty());
        }
    }
}

}  // namespace
