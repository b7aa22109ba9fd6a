// SPDX-License-Identifier: MIT
// Where the ranking lives: the local service when no URL is configured, its secrets
// made once and kept for the owner only, a configured URL used as it is.
#include "app/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/service_config.h"
#include "server/keys.h"

using namespace app;
namespace fs = std::filesystem;

namespace {
// The process id in the name keeps test programs running at the same time apart. Whatever an
// earlier run left under that name is removed first, so a test starts with an empty folder, which
// it removes itself at its end.
fs::path tempDir(const char* name) {
    auto dir = fs::temp_directory_path() / (std::string("zb_services_") + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
// Masks the file type away and keeps the nine permission bits, so the result compares directly
// with an octal literal such as 0600. The struct starts zeroed, so a file that cannot be looked up
// gives 0 and fails such a comparison.
int mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return static_cast<int>(st.st_mode & 0777);
}
}  // namespace

// One file goes through its whole life here: the first call makes the keys, the second must read
// the same ones back, the third finds the mode loosened, and the loop then overwrites the file
// with contents that must be refused.
TEST(KeptKeys, MadeOnceOwnerOnlyAndKept) {
    auto dir = tempDir("secrets");
    const std::string file = (dir / "ranking-service.json").string();
    std::string error, warning;
    server::KeptKeys first = server::loadOrMakeKeys(file, error, warning);
    EXPECT_EQ(error, "");
    EXPECT_EQ(first.secret.size(), 40u);
    EXPECT_EQ(first.apiKey.size(), 40u);
    EXPECT_NE(first.secret, first.apiKey);
    // The cast matters because isalnum is undefined for a negative char.
    for (char c : first.secret) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    EXPECT_EQ(mode(file), 0600);
    server::KeptKeys again = server::loadOrMakeKeys(file, error, warning);
    EXPECT_EQ(again.secret, first.secret);
    EXPECT_EQ(again.apiKey, first.apiKey);
    // Checked before the mode is loosened, so the warning looked for below can only come from the
    // third call.
    EXPECT_EQ(warning, "");

    ::chmod(file.c_str(), 0644);
    // The returned keys are dropped on purpose: this call is made for its side effects, the mode
    // put back to 0600 and the warning.
    server::loadOrMakeKeys(file, error, warning);
    EXPECT_EQ(mode(file), 0600);
    EXPECT_NE(warning.find("owner only"), std::string::npos);

    // Broken files, some of a shape that would throw on a careless read: a message that
    // never echoes the file.
    for (const std::string text : {R"({"secret": "short"})", R"({"secret": 5, "apiKey": 6})",
                                   R"({"secret": "aaaaaaaaaaaaaaaaaaaaaaaa", "apiKey": ["bbbbbbbbbbbbbbbbbbbbbbbb"]})",
                                   R"(["aaaaaaaaaaaaaaaaaaaaaaaa"])", "{\"secret\": \"aaaaaaaaaaaaaaaaaaaaaaaa", ""}) {
        SCOPED_TRACE(text);
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the load. Truncating an existing file leaves its mode at 0600, so only the contents are
        // at fault.
        std::ofstream(file, std::ios::trunc) << text;
        server::KeptKeys broken = server::loadOrMakeKeys(file, error, warning);
        EXPECT_NE(error, "");
        // This runs for every text in the list, so the message may not use the word "short" to
        // describe the fault either.
        EXPECT_EQ(error.find("short"), std::string::npos) << "never echo the file";
        EXPECT_EQ(error.find("aaaa"), std::string::npos) << "never echo the file";
        EXPECT_TRUE(broken.secret.empty());
    }
    fs::remove_all(dir);
}

// Copies of the game started together on a new data folder: every one ends up with the
// keys the file holds, and the file is whole.
TEST(KeptKeys, CopiesStartingTogetherAgreeOnOneFile) {
    // One round can easily miss the bad interleaving, so the start is repeated, each time in an
    // emptied folder.
    for (int round = 0; round < 40; ++round) {
        auto dir = tempDir("race");
        const std::string file = (dir / "ranking-service.json").string();
        constexpr int kCopies = 6;
        // Sized before any thread starts: each copy writes only the elements at its own index, so
        // no lock is needed and nothing is reallocated under a running thread.
        std::vector<server::KeptKeys> got(kCopies);
        std::vector<std::string> errors(kCopies), warnings(kCopies);
        std::atomic<int> ready{0};
        std::vector<std::thread> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.emplace_back([&, i] {
                // A starting gate: each copy counts itself in and spins until all six are there,
                // so the calls begin as close together as possible. The index is captured by value
                // because the loop goes on changing it.
                ready.fetch_add(1);
                while (ready.load() < kCopies) {
                }
                got[i] = server::loadOrMakeKeys(file, errors[i], warnings[i]);
            });
        for (auto& t : copies) t.join();
        std::string error, warning;
        // Read after all the copies have been joined, so this is what the file finally holds and
        // the measure for each copy's keys.
        const server::KeptKeys kept = server::loadOrMakeKeys(file, error, warning);
        ASSERT_EQ(error, "") << "round " << round;
        for (int i = 0; i < kCopies; ++i) {
            EXPECT_EQ(errors[i], "") << "round " << round << " copy " << i;
            EXPECT_EQ(warnings[i], "") << "round " << round << " copy " << i;
            EXPECT_EQ(got[i].secret, kept.secret) << "round " << round << " copy " << i;
            EXPECT_EQ(got[i].apiKey, kept.apiKey) << "round " << round << " copy " << i;
        }
        EXPECT_EQ(mode(file), 0600);
        // The whole listing is compared, so a leftover of any copy shows up as an extra name.
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"ranking-service.json"}) << "no temp file left behind";
        fs::remove_all(dir);
    }
}

// A link planted where the temp file would go, or a folder in the file's place, is
// never written through, and the fault is a message.
TEST(KeptKeys, NeverWritesThroughALinkNorReadsAFolder) {
    auto dir = tempDir("links");
    const std::string file = (dir / "ranking-service.json").string();
    fs::create_directory(file);
    std::string error, warning;
    EXPECT_TRUE(server::loadOrMakeKeys(file, error, warning).secret.empty());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // remove throws on a folder that is not empty, so this line also shows that nothing was put
    // inside it.
    fs::remove(file);

    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    // The first names this process would try.
    for (int n = 0; n < 64; ++n)
        fs::create_symlink(victim, file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(n));
    // The names ending in .0 to .63 are now links to the victim, and the call must still produce a
    // key file. The error string still holds the folder message from above, so finding it empty
    // also shows that the call clears it.
    const server::KeptKeys made = server::loadOrMakeKeys(file, error, warning);
    EXPECT_EQ(error, "");
    EXPECT_EQ(warning, "");
    const server::KeptKeys again = server::loadOrMakeKeys(file, error, warning);
    EXPECT_EQ(again.secret, made.secret);
    std::ifstream in(victim);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "precious");
    fs::remove_all(dir);
}

TEST(LocalServices, RunsTheServiceOnlyForWhatHasNoUrl) {
    auto dir = tempDir("run");
    {
        Config c;
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "");
        ASSERT_GT(local.port(), 0);
        // Built from the port the service reports, not from a fixed number. Both addresses must
        // equal it, since one local service answers for the ranking database and the leaderboard.
        const std::string url = "http://127.0.0.1:" + std::to_string(local.port());
        EXPECT_EQ(out.rankingDatabaseUrl, url);
        EXPECT_EQ(out.leaderboardServiceUrl, url);
        EXPECT_EQ(out.rankingDatabaseSecret.size(), 40u);
        EXPECT_EQ(out.leaderboardBoardId, 1);
        EXPECT_TRUE(fs::exists(dir / "ranking.sqlite3"));
    }
    {
        Config c;
        c.rankingDatabaseUrl = "https://db.example/";
        c.rankingDatabaseSecret = "S";
        c.leaderboardServiceUrl = "https://lb.example";
        c.leaderboardApiKey = "K";
        c.leaderboardBoardId = "42";
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "");
        // With both URLs configured no service is started, and the port stays at -1.
        EXPECT_EQ(local.port(), -1);
        EXPECT_EQ(out.rankingDatabaseUrl, "https://db.example");
        EXPECT_EQ(out.rankingDatabaseSecret, "S");
        EXPECT_EQ(out.leaderboardApiKey, "K");
        EXPECT_EQ(out.leaderboardBoardId, 42);
    }
    // Plain http:// to another machine is said once per service, the address not echoed;
    // to this machine, over https, or with no secret to lose, nothing is said.
    struct Plain {
        const char* url;
        bool said;
    };
    for (const Plain& p : {Plain{"http://db.example", true}, Plain{"http://10.0.0.7:8080/x", true},
                           Plain{"http://user:pw@db.example", true}, Plain{"http://127.0.0.1:9", false},
                           Plain{"http://LOCALHOST:9/", false}, Plain{"http://[::1]:9", false},
                           Plain{"http://127.0.0.1@db.example", true}, Plain{"https://db.example", false}}) {
        Config c;
        c.rankingDatabaseUrl = c.leaderboardServiceUrl = p.url;
        c.rankingDatabaseSecret = "S";
        c.leaderboardApiKey = "K";
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "") << p.url;
        // Comparing the search result with the flag checks both directions at once: the message is
        // there when due and absent when not.
        EXPECT_EQ(warning.find("'rankingDatabaseUrl' is plain http://") != std::string::npos, p.said) << p.url;
        EXPECT_EQ(warning.find("'leaderboardServiceUrl' is plain http://") != std::string::npos, p.said) << p.url;
        EXPECT_EQ(warning.find("pw"), std::string::npos);
        EXPECT_EQ(warning.find("example"), std::string::npos);
    }
    {
        Config c;
        c.rankingDatabaseUrl = "http://db.example";
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "");
        EXPECT_EQ(warning.find("plain http://"), std::string::npos) << "no secret, nothing to read on the way";
    }
    {
        Config c;
        // A board that is not a number makes the whole set-up fail with a message, even with no
        // URL configured.
        c.leaderboardBoardId = "forty";
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        EXPECT_NE(local.setUp(c, dir.string(), out, warning), "");
    }
    fs::remove_all(dir);
}

// The fault of old: a damaged ranking.sqlite3 was never moved, so every later launch
// played without a ranking. It is kept aside and a new one made; one that cannot be
// opened for its permissions is a different matter, and is left as it is.
TEST(LocalServices, ADamagedRankingDatabaseIsKeptAsideAndMadeAnew) {
    auto dir = tempDir("damaged");
    const std::string garbage = "this is not a database, and never was; " + std::string(5000, 'x');
    for (const char* what : {"not a database", "cut short"}) {
        SCOPED_TRACE(what);
        // Emptied for each kind of damage, so the file kept aside in the first pass cannot satisfy
        // the checks of the second.
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (std::string(what) == "not a database") {
            std::ofstream(dir / "ranking.sqlite3") << garbage;
        } else {
            {
                // A real database is made first. The inner scope ends the local service before the
                // file is cut, so nothing started here still works on it.
                Config c;
                engine::ServiceConfig out;
                LocalServices local;
                std::string warning;
                ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "");
            }
            // The first pages kept, the rest gone, as a disk that filled up or a copy
            // broken off would leave it.
            fs::resize_file(dir / "ranking.sqlite3", 4096 + 100);
            // Opening for both reading and writing keeps the contents, where writing alone would
            // truncate them. Bytes 100 to 299 are overwritten: the 100-byte SQLite header stays,
            // so the file still looks like a database while the first page behind it is
            // unreadable.
            std::fstream f(dir / "ranking.sqlite3", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(100);
            f << std::string(200, '\xAB');
        }
        // Taken before the set-up, 4196 bytes in the cut case, to show that the file kept aside is
        // the damaged one and not a fresh database.
        const auto before = fs::file_size(dir / "ranking.sqlite3");
        Config c;
        engine::ServiceConfig out;
        LocalServices local;
        std::string warning;
        // Damage is no failure of the set-up: it returns no error, the service runs, and the
        // player hears of it through the warning.
        ASSERT_EQ(local.setUp(c, dir.string(), out, warning), "");
        EXPECT_GT(local.port(), 0) << warning;
        EXPECT_NE(warning.find("kept it aside as"), std::string::npos) << warning;
        ASSERT_TRUE(fs::exists(dir / "ranking.sqlite3.corrupt"));
        EXPECT_EQ(fs::file_size(dir / "ranking.sqlite3.corrupt"), before);
        EXPECT_TRUE(fs::exists(dir / "ranking.sqlite3"));
    }
    fs::remove_all(dir);
}

// What the desktop program and the page both read from the configuration.
TEST(ServiceConfig, TrimsAddressesAndReadsTheBoard) {
    struct Case {
        const char* url;
        const char* board;
        const char* wantUrl;
        int wantBoard;  // 0: refused
    };
    for (const Case& k : {Case{"https://db.example/", "", "https://db.example", 1},
                          Case{"https://db.example///", "42", "https://db.example", 42},
                          Case{"https://db.example/x/", "-3", "https://db.example/x", -3},
                          Case{"/", "7", "", 7},
                          Case{"", "", "", 1},
                          Case{"https://db.example", "forty", nullptr, 0},
                          Case{"https://db.example", "4x", nullptr, 0},
                          Case{"https://db.example", " 4", nullptr, 0},
                          Case{"https://db.example", "99999999999", nullptr, 0}}) {
        Config c;
        c.rankingDatabaseUrl = c.leaderboardServiceUrl = k.url;
        c.rankingDatabaseSecret = "S";
        c.leaderboardApiKey = "K";
        c.leaderboardBoardId = k.board;
        engine::ServiceConfig out;
        // A marker: when the board is refused, the output must be left as it was, not half filled.
        out.rankingDatabaseUrl = "untouched";
        const std::string error = readServiceConfig(c, out);
        if (k.wantBoard == 0) {
            EXPECT_NE(error.find("'leaderboardBoardId' must be a whole number"), std::string::npos) << k.board;
            EXPECT_EQ(out.rankingDatabaseUrl, "untouched") << k.board;
            // The refused rows carry a null wantUrl, which must not reach the string comparisons
            // below.
            continue;
        }
        ASSERT_EQ(error, "") << k.board;
        EXPECT_EQ(out.rankingDatabaseUrl, k.wantUrl) << k.url;
        EXPECT_EQ(out.leaderboardServiceUrl, k.wantUrl) << k.url;
        EXPECT_EQ(out.rankingDatabaseSecret, "S");
        EXPECT_EQ(out.leaderboardApiKey, "K");
        EXPECT_EQ(out.leaderboardBoardId, k.wantBoard) << k.board;
    }
}
