// SPDX-License-Identifier: MIT
// The program's own pieces, below the executable: the command line, the config file
// and its secret overrides, the frame pacing, and a headless run end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "app/options.h"

using namespace app;
namespace fs = std::filesystem;

namespace {

// Puts a program name in front of the words, as argv[0], and fills `o` through parseCommandLine.
// The pointers in argv point into `words`, so `words` must outlive the call and must not change
// once the loop has run.
ParseOutcome parse(std::vector<std::string> words, AppOptions& o) {
    std::vector<const char*> argv{"zamborel"};
    for (auto& w : words) argv.push_back(w.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data(), o);
}

// A folder of its own per test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side apart, and the static counter keeps
    // the tests of one process apart, so no two of them share a folder.
    TempDir() {
        static int counter = 0;
        dir = fs::temp_directory_path() / ("zb_app_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir);
    }
    // The overload with an error code reports a failure instead of throwing; an exception leaving
    // a destructor would end the whole test program.
    ~TempDir() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file, so it is complete before its path is handed out. Writing to a name again replaces the
    // old text, which the table of bad configs relies on.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    fs::path dir;
};

TEST(CommandLine, DefaultsOpenTheMenuInAWindow) {
    AppOptions o;
    ParseOutcome r = parse({}, o);
    EXPECT_TRUE(r.proceed);
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.scene, "Menu");
    EXPECT_FALSE(o.seedGiven);
    EXPECT_EQ(o.cacheDir, "");
    // `--frames 0` is refused further down, so a parsed 0 can only mean that the option was not
    // given.
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.windowWidth, 1280);
    EXPECT_EQ(o.windowHeight, 720);
}

TEST(CommandLine, ReadsEveryOption) {
    AppOptions o;
    ParseOutcome r = parse({"--headless", "--realtime", "--frames", "9", "--scene", "Scene02", "--seed",
                            "18446744073709551615", "--data-dir", "/d", "--cache-dir", "/c", "--report", "r.json",
                            "--screenshot", "s.png", "--config", "c.json", "--window", "800x600", "--game-data", "/g",
                            "--until-game-over"},
                           o);
    ASSERT_TRUE(r.proceed) << r.message;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.realtime);
    EXPECT_EQ(o.frames, 9);
    EXPECT_EQ(o.scene, "Scene02");
    EXPECT_EQ(o.seed, 18446744073709551615u);
    EXPECT_TRUE(o.seedGiven);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.cacheDir, "/c");
    EXPECT_EQ(o.reportFile, "r.json");
    EXPECT_EQ(o.screenshotFile, "s.png");
    EXPECT_EQ(o.configFile, "c.json");
    EXPECT_EQ(o.windowWidth, 800);
    EXPECT_EQ(o.windowHeight, 600);
    EXPECT_EQ(o.gameDataDir, "/g");
    EXPECT_TRUE(o.untilGameOver);
}

// The two long numbers at the top stand on either side of the limit: ...615 is the last that fits
// in 64 bits, ...616 the first that does not. The rest are forms a lenient reader such as strtoull
// lets through in whole or in part: a sign, a leading space, or digits followed by something else.
TEST(CommandLine, SeedsAreWholeNumbersFromZeroTo2To64MinusOne) {
    struct Case {
        const char* text;
        bool ok;
        std::uint64_t value;
    } cases[] = {
        {"0", true, 0},
        {"18446744073709551615", true, 18446744073709551615u},
        {"18446744073709551616", false, 0},
        {"99999999999999999999999999999", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // 77 is no value of the table, so finding it afterwards shows that a refused text left the
        // output alone. For "-1" the call returns false and the seed stays 77; for "0" it returns
        // true and the seed becomes 0.
        std::uint64_t seed = 77;
        EXPECT_EQ(parseSeed(c.text, seed), c.ok) << c.text;
        EXPECT_EQ(seed, c.ok ? c.value : 77u) << c.text;
    }
    AppOptions o;
    // With 300 digits given and fewer than 200 characters allowed, the message cannot quote the
    // argument whole.
    ParseOutcome r = parse({"--seed", std::string(300, '9')}, o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_LT(r.message.size(), 200u) << "one short line: " << r.message;
}

TEST_F(TempDir, ScriptImpliesHeadless) {
    AppOptions o;
    // The script has to exist on disk, because a path that is not there is refused while the
    // command line is being parsed. No `--headless` is passed, so the flag can only come from
    // `--script`.
    ParseOutcome r = parse({"--script", write("a.zbs", "frames 1\n")}, o);
    ASSERT_TRUE(r.proceed) << r.message;
    EXPECT_TRUE(o.headless);
}

// The cases cover an unknown option, an option without its value, values of the wrong form or out
// of range, a script that is not there and a word that belongs to no option. 99999 is above the
// 16384 that a window side may have.
TEST(CommandLine, BadCommandLinesExitWithTwoAndOneLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},          {"--frames"},          {"--frames", "x"},     {"--frames", "0"},
        {"--seed", "-1"},     {"--window", "800"},   {"--window", "x600"},  {"--window", "800x"},
        {"--window", "0x1"},  {"--window", "1x-1"},  {"--window", "8x8x8"}, {"--window", "99999x10"},
        {"--script", "/nonexistent/x.zbs"},          {"stray"},
    };
    for (auto& words : cases) {
        AppOptions o;
        ParseOutcome r = parse(words, o);
        if (words[0] == "--seed") {
            EXPECT_NE(r.message.find("from 0 to 18446744073709551615"), std::string::npos) << r.message;
        }
        // Names the failing case in the output. Some cases have one word only, so the second is
        // added just where it exists.
        std::string shown = words[0] + (words.size() > 1 ? " " + words[1] : "");
        EXPECT_FALSE(r.proceed) << shown;
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << shown << ": " << r.message;
        // rfind with position 0 can match at the very start only, which makes this a test for the
        // prefix. The same idiom checks the path in front of config errors.
        EXPECT_EQ(r.message.rfind("zamborel: ", 0), 0u) << r.message;
    }
}

// Help stops the program although nothing went wrong, so a caller has to decide by `proceed`; an
// exit code of 0 alone does not mean that the game should start.
TEST(CommandLine, HelpExitsWithZero) {
    AppOptions o;
    ParseOutcome r = parse({"--help"}, o);
    EXPECT_FALSE(r.proceed);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.message.find("--script"), std::string::npos);
}

// Both limits are included: 1x1 and 16384x16384 pass, 16385 does not. The separator is a small x,
// and signs or spaces around the numbers are refused, not skipped.
TEST(WindowSize, AcceptsWidthByHeightOnly) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {
        {"1280x720", true, 1280, 720}, {"1x1", true, 1, 1},     {"16384x16384", true, 16384, 16384},
        {"16385x10", false, 0, 0},     {"1280X720", false, 0, 0}, {" 1280x720", false, 0, 0},
        {"1280x720 ", false, 0, 0},    {"+5x5", false, 0, 0},     {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No accepted size is below 1, so -1 in both afterwards proves that a refused text wrote
        // neither of them, not even a width that had been read before the fault.
        int w = -1, h = -1;
        EXPECT_EQ(parseWindowSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(w, -1) << "left untouched: " << c.text;
        }
    }
}

// ---- config ---------------------------------------------------------------------------

TEST_F(TempDir, ConfigReadsEveryKey) {
    std::string path = write("c.json", R"({"rankingDatabaseUrl": "https://db", "rankingDatabaseSecret": "s",
        "leaderboardServiceUrl": "http://lb:8080/x", "leaderboardApiKey": "k", "leaderboardBoardId": "b",
        "shareStoreLink": "https://store", "menuLinkUrl": "https://help"})");
    Config c;
    EXPECT_EQ(loadConfig(path, c), "");
    EXPECT_EQ(c.rankingDatabaseUrl, "https://db");
    EXPECT_EQ(c.rankingDatabaseSecret, "s");
    EXPECT_EQ(c.leaderboardServiceUrl, "http://lb:8080/x");
    EXPECT_EQ(c.leaderboardApiKey, "k");
    EXPECT_EQ(c.leaderboardBoardId, "b");
    EXPECT_EQ(c.shareStoreLink, "https://store");
    EXPECT_EQ(c.menuLinkUrl, "https://help");
    EXPECT_EQ(loadConfig(write("empty.json", R"({"rankingDatabaseUrl": ""})"), c), "") << "empty: not set";
    EXPECT_EQ(loadConfig(write("page.json", R"({"menuLinkUrl": "file:///opt/zamborel/ajuda.html"})"), c), "");
    EXPECT_EQ(c.menuLinkUrl, "file:///opt/zamborel/ajuda.html");
}

TEST_F(TempDir, BadConfigNamesFileAndFaultButNoSecret) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"{", "not valid JSON"},
        {"", "not valid JSON"},
        {"\"just text\"", "must be a JSON object"},
        {R"({"leaderboardApiKey": ["secret-in-a-list"]})", "'leaderboardApiKey' must be a string"},
        {R"({"rankingDatabaseSecret": 1234567})", "'rankingDatabaseSecret' must be a string"},
        {R"({"rankingDatabaseSecret": "secret-in-a-list\u0007"})", "'rankingDatabaseSecret' must not hold control"},
        {R"({"rankingDatabaseURL": "secret-in-a-list"})", "unknown key 'rankingDatabaseURL'"},
        {R"({"shareStoreLink": "ftp://store"})", "'shareStoreLink' must be an http:// or https:// address, not \"ftp://store\""},
        {R"({"rankingDatabaseUrl": "https://"})", "'rankingDatabaseUrl' must be an http:// or https:// address"},
        {R"({"leaderboardServiceUrl": "https://a b"})", "without spaces"},
        // An address's password or key is never echoed, even in a broken address.
        {R"({"rankingDatabaseUrl": "ftp://admin:secret-in-a-list@db.example/x"})", "not \"ftp://db.example/x\""},
        {R"({"rankingDatabaseUrl": "admin:secret-in-a-list@db.example"})", "not \"db.example\""},
        {R"({"leaderboardServiceUrl": "https://u:secret-in-a-list@a b"})", "without spaces, not \"https://a b\""},
        {R"({"shareStoreLink": "ftp://h/?token=secret-in-a-list"})", "not \"ftp://h/?token=***\""},
        {R"x({"menuLinkUrl": "javascript:alert(1)"})x", "'menuLinkUrl' must be an http://, https:// or file:/// address"},
        {R"({"shareStoreLink": "file:///etc/passwd"})", "'shareStoreLink' must be an http:// or https:// address"},
        // The parser's own message quotes the text before the fault: never here.
        {"{\"rankingDatabaseSecret\": \"secret-in-a-list\n\"}", "not valid JSON"},
        {R"({"leaderboardApiKey": "secret-in-a-list" x})", "not valid JSON"},
        {R"({"leaderboardApiKey": secret-in-a-list})", "not valid JSON"},
        {R"({"leaderboardApiKey": "secret-in-a-list", "leaderboardApiKey": "1234567"})", "given twice"},
    };
    for (const Case& c : cases) {
        std::string path = write("bad.json", c.text);
        Config config;
        config.shareStoreLink = "kept";
        std::string err = loadConfig(path, config);
        EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(err.find("secret-in-a-list"), std::string::npos) << err;
        EXPECT_EQ(err.find("1234567"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        EXPECT_EQ(config.shareStoreLink, "kept") << "a bad file changes nothing";
    }
}

TEST_F(TempDir, UnreadableConfigIsAMessageNotACrash) {
    fs::create_directories(dir / "folder.json");
    ::mkfifo((dir / "pipe.json").c_str(), 0600);
    struct Case {
        fs::path path;
        const char* says;
    } cases[] = {
        {dir / "absent.json", "no such file"},
        {dir / "folder.json", "is a folder, not a file"},
        {dir / "pipe.json", "is not a regular file"},  // never waits for a writer
    };
    for (const Case& c : cases) {
        Config config;
        // Opening a pipe for reading blocks until someone opens it for writing, and nobody does
        // here. A loader that opened the path before looking at its type would hang this test, not
        // fail it.
        std::string err = loadConfig(c.path.string(), config);
        EXPECT_EQ(err, c.path.string() + ": " + c.says);
    }
}

TEST(Config, EnvironmentOverridesOnlyTheSecrets) {
    std::map<std::string, const char*> env = {{"ZAMBOREL_RANKING_SECRET", "from-env"},
                                              {"ZAMBOREL_LEADERBOARD_API_KEY", ""},
                                              {"ZB_RANKING_DATABASE_SECRET", "the old name, no more"},
                                              {"ZB_SHARE_STORE_LINK", "ignored"}};
    Config c;
    c.rankingDatabaseSecret = "file";
    c.leaderboardApiKey = "file";
    c.shareStoreLink = "file";
    // The lookup is passed in as a function, so the test works on a map and leaves the real
    // environment alone. A null result means the variable is not set, an empty string that it is
    // set to nothing; the two have different effects, as the checks below show.
    applyEnvironment(c, [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second;
    });
    EXPECT_EQ(c.rankingDatabaseSecret, "from-env");
    EXPECT_EQ(c.leaderboardApiKey, "") << "set, even empty, replaces the file's";
    EXPECT_EQ(c.shareStoreLink, "file");

    Config untouched;
    untouched.leaderboardApiKey = "file";
    applyEnvironment(untouched, [](const char*) -> const char* { return nullptr; });
    EXPECT_EQ(untouched.leaderboardApiKey, "file");
}

// ---- pacing ---------------------------------------------------------------------------

TEST(FramePacer, OneFramePerSixtiethOfASecond) {
    FramePacer p(0.25);  // exact in binary, so the steps below are exact
    EXPECT_EQ(p.due(10.0), 1);  // the first call starts the clock with a frame
    // After the first frame the next one stands at 10.25, so a call before that gives none and
    // does not move the schedule.
    EXPECT_EQ(p.due(10.1), 0);
    EXPECT_EQ(p.due(10.25), 1);
    EXPECT_EQ(p.due(10.3), 0);
    // The frame at 10.25 moved the next one to 10.5. By 10.75 both 10.5 and 10.75 have come, and a
    // frame due exactly now counts, hence two.
    EXPECT_EQ(p.due(10.75), 2);  // a late call catches up
    EXPECT_DOUBLE_EQ(p.nextFrameAt(), 11.0);
}

TEST(FramePacer, CatchesUpAtMostFourFramesThenDropsTheStall) {
    FramePacer p(0.25);
    EXPECT_EQ(p.due(0.0), 1);
    // Frames at 0.25, 0.5 and so on up to 5.0 make 20, of which four are given. Without the cap a
    // long stall would be followed by a burst of frames.
    EXPECT_EQ(p.due(5.0), FramePacer::kMaxCatchUp);  // 20 frames late
    // The rest is forgotten: the next frame comes one step after the stall ended.
    EXPECT_DOUBLE_EQ(p.nextFrameAt(), 5.25);
    EXPECT_EQ(p.due(5.1), 0);
    EXPECT_EQ(p.due(5.25), 1);
}

TEST(FramePacer, ExactlyFourBehindIsCaughtUpWithoutDropping) {
    FramePacer p(0.25);
    EXPECT_EQ(p.due(0.0), 1);
    EXPECT_EQ(p.due(1.0), 4);  // frames due at 0.25, 0.5, 0.75, 1.0
    // The schedule goes on from the last frame given: 1.0 + 0.25.
    EXPECT_DOUBLE_EQ(p.nextFrameAt(), 1.25);
}

// ---- a whole run ----------------------------------------------------------------------

TEST_F(TempDir, HeadlessRunStopsAtTheFrameLimitAndReports) {
    AppOptions o;
    o.headless = true;
    o.frames = 5;
    o.dataDir = (dir / "data").string();
    o.reportFile = (dir / "r.json").string();
    App game(o);
    ASSERT_EQ(game.start(), 0);
    int ticks = 0;
    while (game.tick(0.0)) ++ticks;  // unpaced: one frame a tick, whatever the clock says
    // The loop counts only ticks that return true. The tick that runs the fifth and last frame
    // already returns false, so five frames make a count of four.
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(game.engine().time().frameCount, 5u);
    EXPECT_FALSE(game.tick(0.0)) << "over stays over";
    EXPECT_EQ(game.finish(), 0);
    std::ifstream in(o.reportFile);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The report is searched as plain text, so the space after each colon is part of what has to
    // match.
    EXPECT_NE(text.find("\"scene\": \"Menu\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"frames\": 5"), std::string::npos) << text;
    EXPECT_EQ(game.engine().settings().file(), dir / "data" / "settings.json");
}

TEST_F(TempDir, EachLaunchDrawsItsOwnSeedUnlessOneIsGiven) {
    // Plays one frame, then reads the seed back from the report, so what is compared is the seed
    // the run says it used and not the option passed in. All calls share one data folder, which
    // must not carry a seed over from one launch to the next.
    auto seedOf = [&](std::optional<std::uint64_t> given) {
        AppOptions o;
        o.headless = true;
        o.frames = 1;
        o.dataDir = (dir / "data").string();
        o.reportFile = (dir / "r.json").string();
        if (given) {
            o.seed = *given;
            o.seedGiven = true;
        }
        App game(o);
        EXPECT_EQ(game.start(), 0);
        while (game.tick(0.0)) {
        }
        EXPECT_EQ(game.finish(), 0);
        std::ifstream in(o.reportFile);
        return nlohmann::json::parse(in).at("seed").get<std::uint64_t>();
    };
    EXPECT_EQ(seedOf(7), 7u);
    // Zero is a seed like any other. `seedGiven`, not the value, tells a chosen seed from none, so
    // a test for a nonzero seed would draw a random one here.
    EXPECT_EQ(seedOf(0), 0u);
    // Two draws of 64 bits alike would be a broken source, not chance.
    EXPECT_NE(seedOf(std::nullopt), seedOf(std::nullopt));
}

TEST_F(TempDir, CacheFolderFollowsXdgThenHome) {
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied into strings at once, because the pointers from getenv may no longer be valid after
    // the setenv calls below.
    std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache/", 1);
    // The slash at the end of the variable is not doubled in the result.
    EXPECT_EQ(defaultCacheDir(), "/tmp/xdg-cache/zamborel");
    ::setenv("XDG_CACHE_HOME", "", 1);
    ::setenv("HOME", "/home/ana", 1);
    // An XDG_CACHE_HOME that is set but empty counts as not set, so the folder under HOME is used.
    EXPECT_EQ(defaultCacheDir(), "/home/ana/.cache/zamborel");
    ::unsetenv("HOME");
    ::unsetenv("XDG_CACHE_HOME");
    // With neither variable there is no place to offer, and the answer is an empty string, not a
    // relative path.
    EXPECT_EQ(defaultCacheDir(), "");
    // Both variables are unset at this point, so one that did not exist before needs no action;
    // later tests in the process see the environment as it was.
    if (savedXdg) ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

TEST_F(TempDir, RealtimeRunIsPacedByTheClockGiven) {
    AppOptions o;
    o.headless = true;
    o.realtime = true;
    o.frames = 10;
    o.dataDir = (dir / "data").string();
    App game(o);
    ASSERT_EQ(game.start(), 0);
    EXPECT_TRUE(game.tick(0.0));
    EXPECT_EQ(game.engine().time().frameCount, 1u);
    EXPECT_TRUE(game.tick(0.001));
    EXPECT_EQ(game.engine().time().frameCount, 1u);
    // Two more frames are due, at 1/60 and 2/60. The extra nanosecond keeps rounding in the sum of
    // the steps from leaving the second just out of reach.
    EXPECT_TRUE(game.tick(2.0 / 60.0 + 1e-9));
    EXPECT_EQ(game.engine().time().frameCount, 3u);
    EXPECT_TRUE(game.tick(100.0));  // a stall: four frames, no more
    EXPECT_EQ(game.engine().time().frameCount, 7u);
    EXPECT_FALSE(game.tick(200.0));  // the limit stops the catch-up
    // The stall would allow four more frames, but the limit of 10 is three away from 7.
    EXPECT_EQ(game.engine().time().frameCount, 10u);
}

TEST_F(TempDir, UnknownStartSceneIsRefused) {
    AppOptions o;
    o.headless = true;
    o.scene = "Nowhere";
    o.dataDir = (dir / "data").string();
    App game(o);
    // The same code as for a bad command line, given before any frame is run.
    EXPECT_EQ(game.start(), 2);
}

// The expectation in the script cannot hold after four frames, so it fails. The failure shows
// neither in start() nor in tick(), only in the 1 from finish(), which therefore has to be called
// for its result.
TEST_F(TempDir, ScriptRunsWholeInOneTickAndGivesItsExitCode) {
    AppOptions o;
    o.headless = true;
    o.scriptFile = write("s.zbs", "frames 4\nexpect time.frame == 99\n");
    o.dataDir = (dir / "data").string();
    App game(o);
    ASSERT_EQ(game.start(), 0);
    EXPECT_FALSE(game.tick(0.0));
    EXPECT_EQ(game.engine().time().frameCount, 5u);
    EXPECT_EQ(game.finish(), 1);
}

// Files that can no longer be written when the run ends make the exit code say so.
TEST_F(TempDir, AScreenshotOrReportThatCannotBeWrittenFailsTheRun) {
    for (bool screenshot : {true, false}) {
        SCOPED_TRACE(screenshot ? "screenshot" : "report");
        // Made anew in each round, since the round before removed it. It must exist when start()
        // runs, because an output file without a folder is refused there, as the next test shows.
        fs::create_directories(dir / "out");
        AppOptions o;
        o.headless = true;
        o.frames = 3;
        o.dataDir = (dir / "data").string();
        (screenshot ? o.screenshotFile : o.reportFile) = (dir / "out" / "file").string();
        App game(o);
        ASSERT_EQ(game.start(), 0);
        fs::remove_all(dir / "out");  // gone while the game ran
        while (game.tick(0.0)) {
        }
        EXPECT_EQ(game.finish(), 1);
    }
}

// The folder "none" is never made, so the fault is known before the game runs and start() gives 2;
// a folder lost during the run gives 1 from finish().
TEST_F(TempDir, OutputFilesWithNowhereToGoAreRefusedAtStart) {
    for (const char* which : {"screenshot", "report"}) {
        SCOPED_TRACE(which);
        AppOptions o;
        o.headless = true;
        o.frames = 3;
        o.dataDir = (dir / "data").string();
        (std::string(which) == "screenshot" ? o.screenshotFile : o.reportFile) = (dir / "none" / "file").string();
        App game(o);
        EXPECT_EQ(game.start(), 2);
    }
}

}  // namespace
