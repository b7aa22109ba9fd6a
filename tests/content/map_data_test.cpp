// SPDX-License-Identifier: MIT
// Map files are checked in full where they are loaded: a broken one names the file, the
// field and the value, and nothing outside the ranges a battle can play reaches a scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <nlohmann/json.hpp>

#include "content/content.h"
#include "content/map_data.h"
#include "content/scenes.h"

using content::DataError;
using content::parseMap;
using nlohmann::json;

namespace {

// A small map every field of which is within range; each case below breaks one thing.
json goodMap() {
    // Seven is the fewest waves a map may have, so the few_waves case only needs to erase one to
    // get 6.
    json waves = json::array();
    for (int i = 0; i < 7; ++i) waves.push_back({{"maxEnemyCount", 5}, {"maxGenerationRate", 1.5}});
    // In this brace syntax a list made up wholly of pairs that start with a string becomes an
    // object, and other lists become arrays. That is why the single route and the single obstacle
    // each sit in an extra pair of braces: it makes them lists of one entry.
    return {{"scene", "Scene01"},
            {"theme", 1},
            {"world", {{"width", 16}, {"height", 9}}},
            {"roadWidth", 0.9},
            {"spawner", {-9, 1}},
            {"routes", {{{-8, 1}, {0, 1}, {8, -1}, {9.5, -1}}}},
            {"obstacles", {{{"kind", "tree"}, {"x", 2}, {"y", 3}, {"radius", 0.5}}}},
            {"waves", waves},
            {"startMoney", 600},
            {"startLives", 10}};
}

TEST(MapDataTest, ReadsAGoodMap) {
    // The object is written out as text first, so the test takes the same path as text read from a
    // file. The second argument is the name that error messages carry.
    auto m = parseMap(goodMap().dump(), "good.json");
    EXPECT_EQ(m.scene, "Scene01");
    EXPECT_EQ(m.title, "Campo Verde");  // the map's name comes from the table of texts
    EXPECT_EQ(m.theme, 1);
    ASSERT_EQ(m.routes.size(), 1u);
    EXPECT_EQ(m.routes[0].size(), 4u);
    EXPECT_EQ(m.waves.size(), 7u);
    EXPECT_EQ(m.waves[6].maxEnemyCount, 5);
    EXPECT_FLOAT_EQ(m.spawner.x, -9.0f);
    ASSERT_EQ(m.obstacles.size(), 1u);
    EXPECT_EQ(m.obstacles[0].kind, "tree");
    EXPECT_EQ(m.startMoney, 600);
}

TEST(MapDataTest, OptionalFieldsTakeTheirDefaults) {
    json j = goodMap();
    // Theme and road width have defaults that differ from goodMap (0 against 1, and 1.0 against
    // 0.9), so they show that the default was used. The world width, money and lives have the same
    // values as goodMap, so for those the erasing is what gives the check its meaning.
    for (const char* key : {"theme", "world", "roadWidth", "obstacles", "startMoney", "startLives"}) j.erase(key);
    j["scene"] = "Scene09";
    auto m = parseMap(j.dump(), "plain.json");
    EXPECT_EQ(m.title, "Scene09");  // no name in the table: the scene's own
    EXPECT_EQ(m.theme, 0);
    EXPECT_FLOAT_EQ(m.worldWidth, 16.0f);
    EXPECT_FLOAT_EQ(m.roadWidth, 1.0f);
    EXPECT_EQ(m.startMoney, 600);
    EXPECT_EQ(m.startLives, 10);
}

TEST(MapDataTest, TheGamesOwnMapsLoad) {
    // Reads the real files from the default data directory. Each must carry a scene name equal to
    // its file name.
    for (const char* name : {"Scene01", "Scene02"}) {
        auto m = content::loadMap(content::defaultDataDir() + "/maps/" + name + ".json");
        EXPECT_EQ(m.scene, name);
    }
}

// One way to break goodMap. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores. The expected text is just the beginning of the
// message, so a case may stop before the range or the value.
struct BadCase {
    const char* name;
    std::function<void(json&)> breakIt;
    std::string says;  // after "FILE: "
};

class BadMapTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadMapTest, StopsWithTheFileTheFieldAndTheValue) {
    // Each case edits its own fresh copy, so the fault it makes is the only one in the map and no
    // case can affect another.
    json j = goodMap();
    GetParam().breakIt(j);
    // Only DataError is caught. An exception of another type, such as one from the JSON library,
    // escapes and fails the test.
    try {
        parseMap(j.dump(), "data/maps/broken.json");
        FAIL() << "accepted a broken map";
    } catch (const DataError& e) {
        const std::string what = e.what();
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // "starts with" check that allows further text after it.
        EXPECT_EQ(what.rfind("data/maps/broken.json: " + GetParam().says, 0), 0u) << what;
        // The message must stay on one line, even when it quotes a value from the map.
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

// The low 32 bits of this number are all zero, so cutting it down to a 32-bit int would give 0, a
// legal enemy count. The range has to be checked before the value is narrowed. The
// count_past_64_bits case is similar: 2^64 - 1 would turn into -1 as a signed 64-bit number.
const std::int64_t k2to40 = std::int64_t{1} << 40;

// Paths in the messages count from 0. In points_coincide the first repeat is reported, node 1. In
// on_the_spawner the exit is the middle node of three, (-9.3, 1.2), against a spawner at (-9, 1):
// the square root of 0.09 + 0.04 is 0.36. The bounds on points match goodMap's world, -16 to 16
// for a width of 16 and -9 to 9 for a height of 9, so changing that world can change these texts.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadMapTest,
    ::testing::Values(
        // Numbers that would overflow or wrap on the way into an int.
        BadCase{"theme_huge", [](json& j) { j["theme"] = 1e300; }, "theme: must be a whole number from 0 to 1, not 1e+300"},
        BadCase{"money_huge", [](json& j) { j["startMoney"] = 1e300; }, "startMoney: must be a whole number"},
        BadCase{"lives_huge", [](json& j) { j["startLives"] = 1e300; }, "startLives: must be a whole number"},
        BadCase{"lives_min", [](json& j) { j["startLives"] = INT_MIN; },
                "startLives: must be a whole number from 1 to 1000, not -2147483648"},
        BadCase{"lives_zero", [](json& j) { j["startLives"] = 0; }, "startLives: must be a whole number from 1"},
        BadCase{"money_negative", [](json& j) { j["startMoney"] = -5; }, "startMoney: must be a whole number from 0"},
        BadCase{"count_2to40", [](json& j) { j["waves"][0]["maxEnemyCount"] = k2to40; },
                "waves[0].maxEnemyCount: must be a whole number from 0 to 1000, not 1099511627776"},
        BadCase{"count_max", [](json& j) { j["waves"][3]["maxEnemyCount"] = INT_MAX; },
                "waves[3].maxEnemyCount: must be a whole number from 0 to 1000, not 2147483647"},
        BadCase{"count_fraction", [](json& j) { j["waves"][0]["maxEnemyCount"] = 2.5; },
                "waves[0].maxEnemyCount: must be a whole number from 0 to 1000, not 2.5"},
        BadCase{"count_past_64_bits", [](json& j) { j["waves"][0]["maxEnemyCount"] = 18446744073709551615u; },
                "waves[0].maxEnemyCount: must be a whole number"},
        // Degenerate worlds and waves.
        BadCase{"world_zero", [](json& j) { j["world"]["width"] = 0; }, "world.width: must be a number from 4 to 40, not 0"},
        BadCase{"world_negative", [](json& j) { j["world"]["height"] = -9; }, "world.height: must be a number from 4 to 40"},
        BadCase{"world_huge", [](json& j) { j["world"]["width"] = 1e30; }, "world.width: must be a number from 4 to 40, not 1e+30"},
        BadCase{"road_zero", [](json& j) { j["roadWidth"] = 0; }, "roadWidth: must be a number from 0.1"},
        BadCase{"rate_zero", [](json& j) { j["waves"][2]["maxGenerationRate"] = 0; },
                "waves[2].maxGenerationRate: must be a number from 0.05 to 60, not 0"},
        BadCase{"rate_negative", [](json& j) { j["waves"][2]["maxGenerationRate"] = -1; }, "waves[2].maxGenerationRate"},
        BadCase{"few_waves", [](json& j) { j["waves"].erase(0); }, "waves: must hold 7 to 64 entries, not 6"},
        // Routes an enemy cannot walk.
        BadCase{"route_one_node", [](json& j) { j["routes"][0] = {{0, 0}}; }, "routes[0]: must hold 2 to 256 entries, not 1"},
        BadCase{"no_routes", [](json& j) { j["routes"] = json::array(); }, "routes: must hold 1 to 16 entries, not 0"},
        BadCase{"points_coincide", [](json& j) { j["routes"][0] = {{3, 3}, {3, 3}, {3, 3}}; },
                "routes[0][1]: is where the node before it is (0.00 apart"},
        BadCase{"on_the_spawner", [](json& j) { j["routes"][0] = {{-9, 1}, {-9.3, 1.2}, {-9, 1.1}}; },
                "routes[0][1]: is the route's exit, and it lies 0.36 from the spawner"},
        BadCase{"point_far_away", [](json& j) { j["routes"][0][1] = {1e30, 0}; },
                "routes[0][1][0]: must be a number from -16 to 16, not 1e+30"},
        BadCase{"spawner_far_away", [](json& j) { j["spawner"] = {0, 100}; }, "spawner[1]: must be a number from -9 to 9, not 100"},
        BadCase{"point_text", [](json& j) { j["routes"][0][1] = {1, "x"}; }, "routes[0][1][1]: must be a number"},
        BadCase{"point_three", [](json& j) { j["routes"][0][1] = {1, 2, 3}; }, "routes[0][1]: must hold 2 entries, not 3"},
        // Names and types.
        BadCase{"unknown_field", [](json& j) { j["startMony"] = 5; }, "startMony: unknown field"},
        BadCase{"unknown_wave_field", [](json& j) { j["waves"][1]["count"] = 5; }, "waves[1].count: unknown field"},
        BadCase{"unknown_world_field", [](json& j) { j["world"]["depth"] = 5; }, "world.depth: unknown field"},
        BadCase{"scene_missing", [](json& j) { j.erase("scene"); }, "needs \"scene\""},
        BadCase{"obstacle_kind", [](json& j) { j["obstacles"][0]["kind"] = "castle"; },
                "obstacles[0].kind: must be tree, rock, bush, crates or house, not \"castle\""},
        BadCase{"obstacle_radius", [](json& j) { j["obstacles"][0]["radius"] = 0; }, "obstacles[0].radius: must be a number"},
        BadCase{"top_is_list", [](json& j) { j = json::array(); }, "must be an object, not []"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MapDataTest, TextThatIsNotJsonSaysSo) {
    // Text cut short, no text at all, and brackets nested 200 deep. The last is balanced, yet it
    // must be refused with the same message, so depth counts as a fault too.
    for (std::string text : {std::string("{\"scene\": "), std::string(""), std::string(200, '[') + std::string(200, ']')}) {
        try {
            parseMap(text, "m.json");
            FAIL() << text;
        } catch (const DataError& e) {
            // The check ends at the opening bracket, which leaves the wording of the detail inside
            // it free.
            EXPECT_EQ(std::string(e.what()).rfind("m.json: not valid JSON (", 0), 0u) << e.what();
        }
    }
}

// The program finds its data relative to itself: beside it in a build tree, under the
// prefix when installed, and names both places when it is in neither.
TEST(GameDataTest, FoundBesideTheProgramOrUnderItsInstallPrefix) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share the temporary directory out of each other's way.
    const fs::path root = fs::temp_directory_path() / ("zb_locate_" + std::to_string(::getpid()));
    // Makes just enough for a directory to be accepted as game data: a maps folder and a
    // weapons.json, here an empty object.
    auto makeData = [](const fs::path& d) {
        fs::create_directories(d / "maps");
        std::ofstream(d / "weapons.json") << "{}";
    };
    // The program's directory exists but neither data place does yet, so the first lookup has to
    // fail.
    fs::create_directories(root / "bin");
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW checks only the type, so the inner catch reads the message and then
                // throws again for the outer check to see.
                content::locateGameData((root / "bin").string());
            } catch (const DataError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find((root / "bin" / "data").string()), std::string::npos) << what;
                // lexically_normal folds any ".." in the text of the path without touching the
                // disk, so it works on a directory that does not exist yet and gives the form the
                // message uses.
                EXPECT_NE(what.find((root / "bin" / content::dataFromProgram()).lexically_normal().string()),
                          std::string::npos)
                    << what;
                EXPECT_NE(what.find("--game-data"), std::string::npos) << what;
                throw;
            }
        },
        DataError);
    const fs::path installed = (root / "bin" / content::dataFromProgram()).lexically_normal();
    // The order matters. The installed place is filled first, while nothing lies beside the
    // program, to show that it is found. Then data is added beside the program, and with both
    // present that one must win. The other way round, the installed place would never be chosen.
    makeData(installed);
    EXPECT_EQ(content::locateGameData((root / "bin").string()), installed.string());
    makeData(root / "bin" / "data");
    EXPECT_EQ(content::locateGameData((root / "bin").string()), (root / "bin" / "data").string());
    // The checks above are EXPECTs, which carry on after a failure, so a failed one does not leave
    // the directory behind.
    fs::remove_all(root);
}

}  // namespace
