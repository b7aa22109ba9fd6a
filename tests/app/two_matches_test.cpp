// SPDX-License-Identifier: MIT
// Two matches in one process. Two runs of the program (two App, each with its engine)
// made side by side and stepped in turns, frame for frame, must report exactly what the
// program reports for each of them alone in a process of its own. Whatever one match
// kept outside its engine (an instance, an event, a cache) would leak into the other's
// numbers, or take the other's map or shop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "tests/support/temp_dir.h"

namespace {

using app::App;
using app::AppOptions;
namespace fs = std::filesystem;

struct Match {
    const char* name;
    std::vector<std::string> args;
};

// Two maps, two seeds: different enough that a number taken from the wrong match shows.
const Match kMatches[] = {
    {"first", {"--headless", "--scene", "Scene01", "--bot", "--seed", "7", "--frames", "4200"}},
    {"second", {"--headless", "--scene", "Scene02", "--bot", "--seed", "3", "--frames", "4200"}},
};

std::vector<std::string> withFiles(const Match& m, const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<std::string> args = m.args;
    args.insert(args.end(), {"--data-dir", (dir / "data").string(), "--report", (dir / "report.json").string()});
    return args;
}

// The report without what comes over the network from the game's own ranking service:
// when an answer lands is the clock's business, not the match's.
nlohmann::json matchOf(const fs::path& report) {
    std::ifstream in(report);
    EXPECT_TRUE(in) << "no report at " << report;
    if (!in) return {};
    nlohmann::json j = nlohmann::json::parse(in);
    for (const char* key : {"lastHighScore", "rankingEntries", "ranking"}) j.erase(key);
    return j;
}

std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class TwoMatches : public ::testing::Test {
protected:
    TwoMatches() {
        // No player's config reaches either kind of run.
        ::setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
    }
    zbtest::TempFolder folder{"zb_two_matches"};
};

TEST_F(TwoMatches, SideBySideInOneProcessTheyReportWhatTwoProcessesReport) {
    std::vector<std::unique_ptr<App>> games;
    for (const Match& m : kMatches) {
        std::vector<std::string> words = withFiles(m, folder.path() / "together" / m.name);
        std::vector<const char*> argv{"zamborel"};
        for (auto& w : words) argv.push_back(w.c_str());
        AppOptions o;
        ASSERT_TRUE(app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), o).proceed);
        games.push_back(std::make_unique<App>(o));
        ASSERT_EQ(games.back()->start(), 0) << m.name;
    }
    // In turns, one frame each: the two engines are never more than a frame apart.
    for (bool any = true; any;) {
        any = false;
        for (auto& g : games) any = g->tick(0.0) || any;
    }
    for (auto& g : games) EXPECT_EQ(g->finish(), 0);
    games.clear();

    for (const Match& m : kMatches) {
        std::string command = quoted(ZB_PROGRAM);
        for (const std::string& w : withFiles(m, folder.path() / "alone" / m.name)) command += " " + quoted(w);
        command += " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::vector<nlohmann::json> together;
    for (const Match& m : kMatches) {
        SCOPED_TRACE(m.name);
        nlohmann::json side = matchOf(folder.path() / "together" / m.name / "report.json");
        nlohmann::json alone = matchOf(folder.path() / "alone" / m.name / "report.json");
        EXPECT_EQ(side.dump(2), alone.dump(2));
        // A match in which nothing happened would prove nothing.
        EXPECT_GT(side.value("towersPlaced", 0), 0);
        EXPECT_GT(side.value("enemiesKilled", 0), 0);
        together.push_back(side);
    }
    EXPECT_NE(together[0].value("score", 0), together[1].value("score", 0));
    EXPECT_NE(together[0].value("scene", ""), together[1].value("scene", ""));
}

}  // namespace
