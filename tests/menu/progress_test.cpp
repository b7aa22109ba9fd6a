// SPDX-License-Identifier: MIT
// The store of each map's best: raised only, never lowered, per map.
#include <gtest/gtest.h>

#include "tests/support/quiet_engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "menu/progress.h"

namespace {

struct Match {
    int score, round;
};
// The matches of one run and the two bests expected after the last of them. The bests may come
// from different matches.
struct ProgressCase {
    const char* name;
    std::vector<Match> matches;  // played in order on Scene01
    int highScore, maxRound;
};

// GoogleTest finds this by its name and parameter type, and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, EachKeyKeepsTheHighestValueSeparately) {
    // The log is declared before the settings that are given it, so it is destroyed after them.
    engine::Log log;
    log.setEcho(false);
    engine::Settings settings(log);
    // Recorded one after another into the same store, so each match is weighed against what the
    // earlier ones left.
    for (const Match& m : GetParam().matches) menu::RecordProgress(settings, "Scene01", m.score, m.round);
    EXPECT_EQ(settings.getInt("Scene01HighScore"), GetParam().highScore);
    EXPECT_EQ(settings.getInt("Scene01MaxRound"), GetParam().maxRound);
    // Read back through ReadProgress as well, so writer and reader must agree on the key names.
    menu::MapProgress read = menu::ReadProgress(settings, "Scene01");
    EXPECT_EQ(read.highScore, GetParam().highScore);
    EXPECT_EQ(read.maxRound, GetParam().maxRound);
    EXPECT_FALSE(settings.hasKey("Scene02HighScore"));
}

// In "mixed" the score goes 4200, 8000, 8000 and the round 9, 9, 20. In "nothing" neither 0 nor a
// negative result pulls the best below 0. "largest" is the top of a 32-bit int, which must come
// back whole.
INSTANTIATE_TEST_SUITE_P(
    Matches, ProgressTest,
    ::testing::Values(ProgressCase{"first", {{4200, 9}}, 4200, 9},
                      ProgressCase{"better", {{4200, 9}, {9000, 12}}, 9000, 12},
                      ProgressCase{"worse", {{4200, 9}, {300, 2}}, 4200, 9},
                      // A long match with few kills and a short one with many: each best stays.
                      ProgressCase{"mixed", {{4200, 9}, {8000, 5}, {1000, 20}}, 8000, 20},
                      ProgressCase{"equal", {{500, 3}, {500, 3}}, 500, 3},
                      ProgressCase{"nothing", {{0, 0}, {-50, -1}}, 0, 0},
                      ProgressCase{"largest", {{2147483647, 2147483647}}, 2147483647, 2147483647}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Progress, MapsAreKeptApartAndASceneWithoutNameStoresNothing) {
    engine::Log log;
    log.setEcho(false);
    engine::Settings settings(log);
    // Both Scene02 values must survive the second call, although its score and round are higher.
    menu::RecordProgress(settings, "Scene02", 700, 4);
    menu::RecordProgress(settings, "", 900, 5);
    EXPECT_EQ(settings.getInt("Scene02HighScore"), 700);
    EXPECT_EQ(settings.getInt("Scene02MaxRound"), 4);
    EXPECT_FALSE(settings.hasKey("Scene01HighScore"));
    EXPECT_FALSE(settings.hasKey("HighScore"));
    // A map with no record reads as 0.
    EXPECT_EQ(menu::ReadProgress(settings, "Scene01").highScore, 0);
}

}  // namespace

TEST(Medals, EachRoundOfTenTwentyAndThirtyWinsItsMedalForGood) {
    engine::Log log;
    log.setEcho(false);
    engine::Settings settings(log);
    struct Step {
        int round;
        int medals;  // stored after it
    };
    // Rounds below 10 win nothing; 10 to 19 the first; a later, shorter match takes
    // nothing back; a match that jumps to 31 wins the two others at once.
    for (const Step s : {Step{1, 0}, Step{9, 0}, Step{10, 1}, Step{19, 1}, Step{4, 1}, Step{31, 7}, Step{2, 7},
                         Step{2147483647, 7}}) {
        SCOPED_TRACE(s.round);
        menu::RecordMedals(settings, "Scene01", s.round);
        EXPECT_EQ(menu::ReadMedals(settings, "Scene01"), s.medals);
    }
    EXPECT_EQ(menu::ReadMedals(settings, "Scene02"), 0);
    menu::RecordMedals(settings, "", 30);
    EXPECT_FALSE(settings.hasKey("Medals"));
    // Only what a medal is: a stray value in the store shows none beyond the three.
    settings.setInt("Scene02Medals", -1);
    EXPECT_EQ(menu::ReadMedals(settings, "Scene02"), 7);
}
