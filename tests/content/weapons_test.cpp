// SPDX-License-Identifier: MIT
// The weapons as the game ships them: their file is checked in full where it is loaded
// (every field by the name and type its component describes, every number in its range,
// a broken file naming the file, the weapon, the field and the value, so nothing of it
// is first met inside a match), and every one of the nine real towers hits what stands
// in its circle, whatever the angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/quiet_engine.h"
#include "tests/support/shared_content.h"
#include "battle/game_manager.h"
#include "content/art.h"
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

// Returns the raw text of the shipped file, unparsed, so that withGeometry can splice into it and
// parseWeapons sees the same bytes the game ships. Binary mode keeps the line endings as they are
// on disk.
std::string shippedWeapons() {
    std::ifstream in(content::defaultDataDir() + "/weapons.json", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped file with the first weapon's geometry replaced by `geometry`.
std::string withGeometry(const std::string& geometry) {
    // The splice is done on text, so a replacement can be any JSON value, such as the bare 3 in
    // the last bad case, without building it as an object first.
    std::string text = shippedWeapons();
    std::size_t at = text.find("\"geometry\"");
    // The first closing brace after the key is taken as the end of the geometry object. That holds
    // as long as geometry has no object nested inside it; its points are arrays, so they do not
    // get in the way.
    std::size_t end = text.find('}', at);
    // The cut runs from the key's opening quote through the closing brace. Whatever follows, a
    // comma or the end of the weapon, stays in place, so the result is still valid JSON whenever
    // the replacement is.
    return text.substr(0, at) + "\"geometry\": " + geometry + text.substr(end + 1);
}

// The accepting side of the bad-geometry test below: the shipped numbers must meet the same kind
// of rules, with radii above zero and the fire point no farther from the centre than the tower's
// radius.
TEST(WeaponData, TheShippedFileGivesEveryWeaponItsGeometry) {
    auto list = content::parseWeapons(shippedWeapons(), "weapons.json");
    // An assertion rather than an expectation, since a short list would let the loop pass for
    // weapons that were not there.
    ASSERT_EQ(list.size(), 9u);
    for (auto& w : list) {
        SCOPED_TRACE(w.name);
        EXPECT_GT(w.geometry.towerRadius, 0.0f);
        EXPECT_GT(w.geometry.projectileRadius, 0.0f);
        EXPECT_LE(w.geometry.firePoint.length(), w.geometry.towerRadius);
    }
}

// Each case is spliced into the first weapon only, so every message must carry the index 0 and the
// name pistola. Limits are tested just past their edge: a fire point at (0, 0.45) is 0.45 from the
// centre, outside a radius of 0.4.
TEST(WeaponData, ABadGeometryStopsTheLoadNamingTheFault) {
    struct Case {
        const char* geometry;
        const char* mustSay;
    };
    // The case with towerRadius 0 breaks two rules at once, since its projectile radius of 0.1 is
    // also larger than the tower's. It expects the range message for towerRadius, so that check
    // has to come before the comparison of the two radii.
    const Case cases[] = {
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1})", "geometry: needs \"shopOffset\""},
        {R"({"firePoint": [0, 0], "towerRadius": 0, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "geometry.towerRadius: must be a number from 0.01 to 1, not 0"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.5, "shopOffset": [0, 0]})",
         "geometry.projectileRadius: must be at most the tower's radius (0.4), not 0.5"},
        {R"({"firePoint": [0, 0.45], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "geometry.firePoint: must lie within the tower's radius"},
        {R"({"firePoint": [0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "geometry.firePoint: must hold 2 entries, not 1"},
        {R"({"firePoint": [0, "up"], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0]})",
         "geometry.firePoint[1]: must be a number"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 5]})",
         "geometry.shopOffset[1]: must be a number from -2 to 2, not 5"},
        {R"({"firePoint": [0, 0], "towerRadius": 0.4, "projectileRadius": 0.1, "shopOffset": [0, 0], "spin": 1})",
         "geometry.spin: unknown field"},
        {R"(3)", "geometry: must be an object, not 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        try {
            content::parseWeapons(withGeometry(c.geometry), "weapons.json");
            // Records the failure without leaving the test, so one wrongly accepted geometry does
            // not hide the results of the cases after it.
            ADD_FAILURE() << "accepted";
        } catch (const content::DataError& e) {
            EXPECT_NE(std::string(e.what()).find("weapons.json: weapons[0] (pistola).geometry"), std::string::npos) << e.what();
            // Only a fragment is looked for, so the wording around it may change without touching
            // the table.
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << e.what();
        }
    }
}

// The catalogue's fixed texts, as the shop shows them for each weapon.
struct CatalogueClaim {
    const char* weapon;
    // The dano and pente numbers must equal the weapon's data exactly. The range and rate numbers
    // are on a scale of their own, so only their order between weapons is compared.
    int range, rate, dano, pente;
};
const CatalogueClaim kCatalogue[] = {
    {"pistola", 5, 13, 8, 10}, {"uzi", 6, 34, 8, 20},  {"fumaca", 5, 5, 0, 1},      {"granada", 5, 4, 20, 1},
    {"molotov", 5, 4, 5, 1},   {"ak47", 8, 50, 20, 30}, {"g3", 20, 7, 50, 7},       {"ponto50", 10, 50, 60, 100},
    {"bazuca", 10, 5, 200, 2},
};

// Reads one field of a weapon's Shoot component from the shared content. Whole-number fields such
// as firePente come back as float too, so every comparison in the catalogue test can use one type.
float shootField(const std::string& weapon, const std::string& field) {
    for (auto& cv : zbtest::sharedContent().data->weapon(weapon).values)
        if (cv.type->name == "Shoot")
            for (auto& [described, value] : cv.fields)
                if (described->name == field) {
                    auto f = convertValue(value, ValueKind::Float);
                    // A value that cannot be turned into a float reads as 0 here without a failure
                    // of its own; the catalogue comparison is what shows it.
                    return f ? std::get<float>(*f) : 0.0f;
                }
    ADD_FAILURE() << weapon << " has no Shoot." << field;
    // The failure is already recorded, so the 0 only lets the remaining comparisons run.
    return 0.0f;
}

// Reduces a difference to -1, 0 or 1, which lets two scales be compared by order alone.
int sign(float x) { return (x > 0.0f) - (x < 0.0f); }

// Every weapon is compared with every weapon, itself included. Equal catalogue numbers demand
// equal data: granada and molotov both show rate 4, so their fireRate must be the same. With ak47
// at 50 and pistola at 13 the catalogue sign is 1, so pistola's fireRate must be the larger.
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

// Loads the real battle scene with the shipped content, so towers, enemies and score work together
// as in play. Each test gets a new engine, but the loops inside a test share it and must clean up
// after themselves.
class RealTowers : public ::testing::Test {
protected:
    Engine e{quiet()};
    battle::GameManager* gm = nullptr;
    Ref<enemies::DrawPath> farRoute;

    void SetUp() override {
        // The content goes in before the scene is loaded, because Scene01 is asked for by name.
        content::installContent(e, zbtest::sharedContent());
        e.loadSceneNow("Scene01");
        gm = e.scene().findFirst<battle::GameManager>();
        // A route far off the field: the target stands still (speed 0) and never arrives.
        Object& path = e.scene().create("Far route");
        auto& draw = path.add<enemies::DrawPath>();
        for (int i = 0; i < 8; ++i)
            e.scene().create("node", &path).transform().setPosition({100.0f + 10.0f * static_cast<float>(i), 100, 0});
        // Called once the eight child nodes exist and have their positions, x from 100 to 170, so
        // there is something to collect.
        draw.CollectNodes();
        farRoute = draw;
    }

    // Places a target that keeps its position and outlives the shooting. The fields are set right
    // after the copy is made, before another frame runs, so it does not step with the template's
    // own values.
    Object& standingEnemy(Vec2 at) {
        Object& o = e.scene().instantiate(content::enemyTemplate(), {at.x, at.y, 0});
        auto* enemy = o.get<enemies::Enemy>();
        // Large enough that no run kills it: at bazuca's 200 damage it would take 5000 hits. A
        // dead target would let later shots fly past and spoil the count of hits.
        enemy->enemyLifeCount = 1000000;
        enemy->enemyClass = 1;
        auto* follow = o.get<enemies::FollowPath>();
        follow->path = farRoute;
        follow->movementSpeed = 0.0f;
        follow->nodeID = 1;
        return o;
    }
};

// Fires each weapon at 24 angles, 15 degrees apart, and compares two differences: shots counted by
// the engine and points added to the score. They agree only if each shot scores exactly one hit,
// whatever damage it does.
TEST_F(RealTowers, EveryShotOfEveryWeaponHitsATargetAtEveryFifteenDegrees) {
    const Vec2 centre{-1.0f, 0.2f};
    for (const std::string& name : content::weaponNames()) {
        SCOPED_TRACE(name);
        for (int degrees = 0; degrees < 360; degrees += 15) {
            SCOPED_TRACE(degrees);
            Object& tower = e.scene().instantiate(content::towerTemplate(e, name), {centre.x, centre.y, 0});
            auto* shoot = tower.get<towers::Shoot>();
            shoot->startShooting = true;
            const float a = static_cast<float>(degrees) * kDegToRad;
            // Four fifths of the range puts the target well inside the circle, so rounding in the
            // sine and cosine cannot push it out. At 90 degrees it stands straight above the
            // centre by that distance.
            const float r = shoot->fireRange * 0.8f;
            Object& target = standingEnemy({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
            // Counter and score run on through the whole test, so both are noted before the first
            // frame and only their growth is used.
            const int shotsBefore = e.counters().get("shotsFired");
            const int hitsBefore = gm->score;
            e.frames(2);
            // A tap on the tower lands on the tower, never on the shot leaving it.
            Collider* tapped = e.physics().overlapPoint(centre);
            // Must stop the test here, because the next line dereferences the pointer.
            ASSERT_NE(tapped, nullptr);
            EXPECT_EQ(&tapped->object(), &tower);
            e.frames(60);
            // Then no new shots; the ones in flight land (or fly out of range).
            shoot->startShooting = false;
            // No new shots start in these frames. Counting before the last ones have landed would
            // report them as misses.
            e.frames(150);
            const int shots = e.counters().get("shotsFired") - shotsBefore;
            // Without this a tower that never fired would pass, with zero hits equal to zero
            // shots.
            EXPECT_GE(shots, 1);
            EXPECT_EQ(gm->score - hitsBefore, shots) << "shots that touched nothing";
            // The next angle uses the same centre, so a tower left behind could be the one tapped,
            // and a target left behind could catch shots meant for the next.
            e.scene().destroy(tower);
            e.scene().destroy(target);
            e.frame();
            // A bullet still in flight could hit the next target and add a point to a run that did
            // not fire it.
            EXPECT_TRUE(e.scene().findAll<towers::Bullet>().empty());
        }
    }
}

// ---- the checks on every field ------------------------------------------------------

using content::DataError;
using nlohmann::json;

// Gives a fresh, editable copy on each call, so a test can damage its own document without
// affecting another.
json gameWeapons() {
    std::ifstream in(content::defaultDataDir() + "/weapons.json");
    return json::parse(in);
}

// The entry of the named weapon.
json& entry(json& j, const std::string& name) {
    for (json& w : j["weapons"])
        if (w["name"] == name) return w;
    // A misspelt name in a case ends that test with this message, instead of leaving the document
    // unbroken.
    throw std::runtime_error("no " + name);
}

// Checks that numbers arrive in the type the component's description asks for, not the one JSON
// happened to use: fireDano as int and fireRate as float.
TEST(WeaponsTest, TheGamesOwnListLoadsWithItsValuesTyped) {
    auto list = content::parseWeapons(gameWeapons().dump(), "weapons.json");
    ASSERT_EQ(list.size(), content::weaponNames().size());
    const content::WeaponData& g3 = *std::find_if(list.begin(), list.end(), [](auto& w) { return w.name == "g3"; });
    bool sawDano = false;
    for (auto& cv : g3.values)
        for (auto& [field, value] : cv.fields)
            if (cv.type->name == "Shoot" && field->name == "fireDano") {
                sawDano = true;
                EXPECT_TRUE(std::holds_alternative<int>(value));
            } else if (cv.type->name == "Shoot" && field->name == "fireRate") {
                EXPECT_TRUE(std::holds_alternative<float>(value));
            }
    // The type check sits inside a search, so this fails the test if fireDano was not found at
    // all.
    EXPECT_TRUE(sawDano);
}

// Compares the names a weapon may use for its projectile with the names the painter produces, so
// an accepted name always has a picture.
TEST(WeaponsTest, EveryProjectilePictureIsPainted) {
    std::vector<std::string> painted;
    for (auto& p : content::art::paintAll()) painted.push_back(p.name);
    for (auto& name : content::projectilePictures())
        EXPECT_NE(std::find(painted.begin(), painted.end(), name), painted.end()) << name;
}

struct BadCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(json&)> breakIt;
    // Matched as a prefix, so a case may stop early, as "price: must be" does, when the rest of
    // the message is not its concern.
    std::string says;  // after "FILE: "
};

class BadWeaponsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadWeaponsTest, StopsWithTheFileTheFieldAndTheValue) {
    json j = gameWeapons();
    // Runs outside the try block, so an error in the edit itself is not mistaken for the loader's
    // refusal.
    GetParam().breakIt(j);
    try {
        content::parseWeapons(j.dump(), "data/weapons.json");
        FAIL() << "accepted a broken weapon list";
    } catch (const DataError& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test that the message begins with the file, the path and the fault.
        EXPECT_EQ(what.rfind("data/weapons.json: " + GetParam().says, 0), 0u) << what;
        // The message must stay on one line.
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

// 1099511627776, whose low 32 bits are all zero: cut down to a 32-bit int it would become 0, so
// the range has to be checked on the wide value for the message to show the real number.
const std::int64_t k2to40 = std::int64_t{1} << 40;

// The indices are positions in the shipped list, such as 0 for pistola and 6 for g3, so reordering
// that file means updating these texts. Faults in a name itself give the index alone. Renaming
// entry 2 to uzi is reported at 2, not at 1, because the later of two equal names is the one
// refused.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadWeaponsTest,
    ::testing::Values(
        // Fields checked against the components' own descriptions.
        BadCase{"dano_fraction", [](json& j) { entry(j, "pistola")["Shoot"]["fireDano"] = 8.5; },
                "weapons[0] (pistola).Shoot.fireDano: must be a whole number from 0 to 100000, not 8.5"},
        BadCase{"unknown_field", [](json& j) { entry(j, "uzi")["Shoot"]["fireDanoo"] = 3; },
                "weapons[1] (uzi).Shoot.fireDanoo: unknown field (Shoot has no such field"},
        BadCase{"state_not_data", [](json& j) { entry(j, "uzi")["Shoot"]["carregando"] = true; },
                "weapons[1] (uzi).Shoot.carregando: cannot be set from data"},
        BadCase{"reference_not_data", [](json& j) { entry(j, "uzi")["Shoot"]["firePoint"] = "x"; },
                "weapons[1] (uzi).Shoot.firePoint: cannot be set from data"},
        BadCase{"unknown_section", [](json& j) { entry(j, "g3")["Shooter"] = json::object(); },
                "weapons[6] (g3).Shooter: unknown field"},
        BadCase{"unknown_member", [](json& j) { entry(j, "g3")["cost"] = 5; }, "weapons[6] (g3).cost: unknown field"},
        BadCase{"text_for_number", [](json& j) { entry(j, "g3")["Bullet"]["speed"] = "fast"; },
                "weapons[6] (g3).Bullet.speed: must be a number from 0.01 to 100, not \"fast\""},
        BadCase{"flag_text", [](json& j) { entry(j, "granada")["bomba"] = "yes"; },
                "weapons[3] (granada).bomba: must be true or false, not \"yes\""},
        // A weapon's name is the table of texts' to give, not the data's.
        BadCase{"name_in_data", [](json& j) { entry(j, "granada")["UpgradeTower"]["towerName"] = "GRANADA"; },
                "weapons[3] (granada).UpgradeTower.towerName: cannot be set from data"},
        BadCase{"explosive_on_pistol", [](json& j) { entry(j, "pistola")["ExplosiveBullet"] = {{"explosionArea", 1}}; },
                "weapons[0] (pistola).ExplosiveBullet: only a weapon with \"bomba\" or \"molotov\""},
        BadCase{"ice_on_uzi", [](json& j) { entry(j, "uzi")["IceBullet"] = {{"freezTime", 1}}; },
                "weapons[1] (uzi).IceBullet: only a weapon with \"fumaca\""},
        BadCase{"projectile_unknown", [](json& j) { entry(j, "uzi")["projectile"] = "proj_laser"; },
                "weapons[1] (uzi).projectile: must be one of the projectile pictures"},
        // Numbers that would wrap or overflow on the way into an int.
        BadCase{"price_2to40", [](json& j) { entry(j, "pistola")["price"] = k2to40; },
                "weapons[0] (pistola).price: must be a whole number from 1 to 1000000, not 1099511627776"},
        BadCase{"price_huge", [](json& j) { entry(j, "pistola")["price"] = 1e300; },
                "weapons[0] (pistola).price: must be a whole number from 1 to 1000000, not 1e+300"},
        BadCase{"price_zero", [](json& j) { entry(j, "pistola")["price"] = 0; }, "weapons[0] (pistola).price: must be"},
        BadCase{"price_negative", [](json& j) { entry(j, "pistola")["price"] = -1; }, "weapons[0] (pistola).price: must be"},
        BadCase{"upgrade_price_min", [](json& j) { entry(j, "ak47")["UpgradeTower"]["towerUpgradeDanoPrice"] = INT_MIN + 1; },
                "weapons[5] (ak47).UpgradeTower.towerUpgradeDanoPrice: must be a whole number from 0 to 1000000, not -2147483647"},
        // Degenerate stats.
        BadCase{"rate_zero", [](json& j) { entry(j, "ak47")["Shoot"]["fireRate"] = 0; },
                "weapons[5] (ak47).Shoot.fireRate: must be a number from 0.02 to 30, not 0"},
        BadCase{"rate_negative", [](json& j) { entry(j, "ak47")["Shoot"]["fireRate"] = -0.5; }, "weapons[5] (ak47).Shoot.fireRate"},
        BadCase{"range_zero", [](json& j) { entry(j, "ak47")["Shoot"]["fireRange"] = 0; }, "weapons[5] (ak47).Shoot.fireRange"},
        BadCase{"dano_negative", [](json& j) { entry(j, "ak47")["Shoot"]["fireDano"] = -3; }, "weapons[5] (ak47).Shoot.fireDano"},
        BadCase{"pente_zero", [](json& j) { entry(j, "ak47")["Shoot"]["firePente"] = 0; }, "weapons[5] (ak47).Shoot.firePente"},
        BadCase{"speed_zero", [](json& j) { entry(j, "ak47")["Bullet"]["speed"] = 0; }, "weapons[5] (ak47).Bullet.speed"},
        BadCase{"mass_zero", [](json& j) { entry(j, "ak47")["RigidBody"]["mass"] = 0; }, "weapons[5] (ak47).RigidBody.mass"},
        BadCase{"mass_negative", [](json& j) { entry(j, "ak47")["RigidBody"]["mass"] = -1; }, "weapons[5] (ak47).RigidBody.mass"},
        // The shop's list.
        BadCase{"weapon_missing", [](json& j) { j["weapons"].erase(2); }, "weapons: must hold 9 entries, not 8"},
        BadCase{"weapon_unknown", [](json& j) { j["weapons"][2]["name"] = "laser"; },
                "weapons[2].name: must be a weapon of the shop"},
        BadCase{"weapon_twice", [](json& j) { j["weapons"][2]["name"] = "uzi"; }, "weapons[2].name: \"uzi\" is listed twice"},
        BadCase{"top_unknown", [](json& j) { j["armas"] = 1; }, "armas: unknown field"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
