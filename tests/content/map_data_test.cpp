// Map files are checked where they are loaded: a broken one names the file and the fault.
#include <gtest/gtest.h>

#include "content/map_data.h"

using content::DataError;
using content::parseMap;

namespace {

const char* kGoodWaves =
    R"([{"maxEnemyCount":5,"maxGenerationRate":1.5},{"maxEnemyCount":5,"maxGenerationRate":1.5},
        {"maxEnemyCount":5,"maxGenerationRate":1.5},{"maxEnemyCount":5,"maxGenerationRate":1.5},
        {"maxEnemyCount":5,"maxGenerationRate":1.5},{"maxEnemyCount":5,"maxGenerationRate":1.5},
        {"maxEnemyCount":1,"maxGenerationRate":4}])";

std::string map(const std::string& routes, const std::string& waves = kGoodWaves,
                const std::string& spawner = R"("spawner": [-9, 1],)") {
    return R"({"scene": "Scene01", )" + spawner + R"( "routes": )" + routes + R"(, "waves": )" + waves + "}";
}

TEST(MapDataTest, ReadsAGoodMap) {
    auto m = parseMap(map("[[[0,0],[1,0],[2,1]]]"), "good.json");
    EXPECT_EQ(m.scene, "Scene01");
    ASSERT_EQ(m.routes.size(), 1u);
    EXPECT_EQ(m.routes[0].size(), 3u);
    EXPECT_EQ(m.waves.size(), 7u);
    EXPECT_EQ(m.waves[6].maxEnemyCount, 1);
    EXPECT_FLOAT_EQ(m.spawner.x, -9.0f);
}

struct BadCase {
    std::string json;
    std::string mustSay;
};

class BadMapTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadMapTest, StopsWithTheFileAndTheFault) {
    try {
        parseMap(GetParam().json, "data/maps/broken.json");
        FAIL() << "accepted a broken map";
    } catch (const DataError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("data/maps/broken.json"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().mustSay), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadMapTest,
    ::testing::Values(BadCase{map("[[[0,0]]]"), "route 1 has 1 node(s)"},
                      BadCase{map("[[[0,0],[1,1]], []]"), "route 2 has 0 node(s)"},
                      BadCase{map("[[[0,0],[1,1]]]", R"([{"maxEnemyCount":5,"maxGenerationRate":1}])"),
                              "wave table has 1 row(s)"},
                      BadCase{map("[[[0,0],[1,1]]]", kGoodWaves, ""), "missing \"spawner\""},
                      BadCase{map("[]"), "at least one route"},
                      BadCase{map("[[[0,0],[1,\"x\"]]]"), "route 1 node 2"},
                      BadCase{"{\"scene\": ", "not valid JSON"},
                      BadCase{R"({"scene": 3})", "missing \"scene\""},
                      BadCase{R"({"scene": "S", "title": 5, "spawner": [0,0], "routes": [[[0,0],[1,1]]]})",
                              "wrong type"}));

}  // namespace
