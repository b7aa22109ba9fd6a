// SPDX-License-Identifier: MIT
// The service's storage: the tree read back as written, push keys in time order, the
// leaderboard's outcomes, and a database that survives a kill at any moment.
#include "server/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

using namespace server;
using engine::PushKeys;
using nlohmann::json;

namespace {

// Checks the key maker, the key and value rules, and Store's tree and leaderboard. A place in the
// tree is a list of keys; push returns the key it made, and tests hand it back to get to find the
// record. Most Store tests use an in-memory database, while those on reopening and killing need a
// file, in a folder that tempDir empties first and the test removes at its end. In the kill test a
// forked child reports finished pushes through a pipe, and the parent compares them with what the
// file holds.
std::filesystem::path tempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zb_store_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(PushKeys, TwentyCharactersThatSortInTheOrderMade) {
    PushKeys keys;
    std::vector<std::string> made;
    // Many in one millisecond, a clock that goes back, and time moving on.
    for (int i = 0; i < 500; ++i) made.push_back(keys.next(1'700'000'000'000));
    // Earlier than the keys before it, yet its key must still sort after them, so the maker cannot
    // simply encode the time it is given.
    made.push_back(keys.next(1'600'000'000'000));
    made.push_back(keys.next(1'700'000'000'001));
    made.push_back(keys.next(1'800'000'000'000));
    // Comparing neighbours is enough: a strict order between each pair also proves that no key
    // repeats.
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i].size(), 20u);
        ASSERT_TRUE(PushKeys::wellFormed(made[i])) << made[i];
        if (i > 0) {
            EXPECT_LT(made[i - 1], made[i]) << i;
        }
    }
    // A later run starting in the same millisecond as the last key of this one.
    PushKeys again;
    // A new maker knows nothing of earlier keys; without this floor, its first key in the same
    // millisecond could sort before the last one made.
    again.notBefore(keys.lastTime());
    EXPECT_LT(made.back(), again.next(keys.lastTime()));
}

TEST(Keys, ForbiddenCharactersAndBrokenTextAreRefused) {
    for (const char* ok : {"Scene01", "A?B C", "ÇÃO", "%2F", "-Nabc", "0"}) EXPECT_TRUE(validKey(ok)) << ok;
    // The last three are broken UTF-8: a lead byte with nothing after it, an overlong form of the
    // slash, and a surrogate half.
    for (const char* bad : {"", "a.b", "a$b", "a#b", "a[b", "a]b", "a/b", "a\tb", "a\x7f", "\xC3", "\xC0\xAF",
                            "\xED\xA0\x80"})
        EXPECT_FALSE(validKey(bad)) << bad;
    EXPECT_FALSE(validKey(std::string(769, 'a')));
    // checkValue returns the complaint as text, so an empty result means the value is accepted.
    // Keys are checked at every depth, as b.c below shows.
    EXPECT_TRUE(checkValue(json::parse(R"({"a": {"b": [1, {"c": 2}]}})"), 1).empty());
    EXPECT_FALSE(checkValue(json::parse(R"({"a": {"b.c": 1}})"), 1).empty());
    json deep = 1;
    // Each pass wraps the value in one more array, 40 in all. There are no keys in it, so only the
    // depth can be refused.
    for (int i = 0; i < 40; ++i) deep = json::array({deep});
    EXPECT_FALSE(checkValue(deep, 1).empty());
}

TEST(Store, TheTreeReadsBackAsWritten) {
    Store s(":memory:");
    // The empty path is the root, which reads as null while nothing is stored.
    EXPECT_TRUE(s.get({}).is_null());
    EXPECT_TRUE(s.get({"ranking", "Scene01"}).is_null());
    std::string k1 = s.push({"ranking", "Scene01"}, json::parse(R"({"name": "A\"B\\C", "score": 100})"));
    std::string k2 = s.push({"ranking", "Scene01"}, json::parse(R"({"name": "ÇÃO", "score": -5})"));
    s.push({"ranking", "Scene02"}, json::parse(R"({"name": "Z", "score": 1})"));
    // The null and the empty object are not kept: the record reads back with its list alone.
    s.push({"ranking", "Scene01-x"}, json::parse(R"({"list": [3, "x", true], "nothing": null, "empty": {}})"));

    auto scene = s.get({"ranking", "Scene01"});
    ASSERT_TRUE(scene.is_object());
    ASSERT_EQ(scene.size(), 2u);
    auto it = scene.begin();
    EXPECT_EQ(it.key(), k1);  // push order
    EXPECT_EQ(it.value().dump(), R"({"name":"A\"B\\C","score":100})");
    ++it;
    EXPECT_EQ(it.key(), k2);
    EXPECT_EQ(it.value()["name"], "ÇÃO");
    EXPECT_EQ(it.value()["score"], -5);
    // Siblings whose names share a prefix stay apart.
    auto other = s.get({"ranking", "Scene01-x"});
    EXPECT_EQ(other.begin().value().dump(), R"({"list":[3,"x",true]})");
    EXPECT_EQ(s.get({"ranking", "Scene01", k1, "name"}), "A\"B\\C");
    // A path that goes on past a leaf gives null, not the leaf's value.
    EXPECT_TRUE(s.get({"ranking", "Scene01", k1, "name", "deeper"}).is_null());
    EXPECT_EQ(s.get({"ranking"}).size(), 3u);
    // A push below a leaf turns the leaf into a node.
    s.push({"ranking", "Scene01", k1, "score"}, json(5));
    EXPECT_TRUE(s.get({"ranking", "Scene01", k1, "score"}).is_object());
    EXPECT_THROW(s.push({"ranking"}, json::parse(R"({"a/b": 1})")), std::invalid_argument);
}

TEST(Store, LeaderboardOrderAndRenames) {
    Store s(":memory:");
    s.storeScore(1, "ANA", 50);
    s.storeScore(1, "BIA", 90);
    s.storeScore(1, "ANA", 90);
    s.storeScore(2, "OTHER", 1000);
    auto list = s.scores(1, 10);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "BIA");  // equal scores: stored first, shown first
    EXPECT_EQ(list[1].name, "ANA");
    EXPECT_EQ(list[2].score, 50);
    // The second argument caps the rows: 2 of the board's 3 come back.
    EXPECT_EQ(s.scores(1, 2).size(), 2u);
    EXPECT_EQ(s.rename(1, "NOBODY", "X"), RenameOutcome::UserNotFound);
    EXPECT_EQ(s.rename(1, "ANA", "BIA"), RenameOutcome::NameTaken);
    EXPECT_EQ(s.rename(1, "ANA", "OTHER"), RenameOutcome::Renamed);  // taken on another board only
    list = s.scores(1, 10);
    EXPECT_EQ(list[1].name, "OTHER");
    // ANA had two rows, 90 and 50, and one rename changed both.
    EXPECT_EQ(list[2].name, "OTHER");
}

TEST(Store, KeepsWhatItHasAcrossAReopen) {
    auto dir = tempDir("reopen");
    std::string key;
    {
        // The inner scope closes this store before the second one opens the same file.
        Store s((dir / "r.db").string());
        key = s.push({"ranking", "Scene01"}, json::parse(R"({"name": "AAA", "score": 2})"));
        s.storeScore(1, "U", 3);
    }
    Store s((dir / "r.db").string());
    EXPECT_EQ(s.get({"ranking", "Scene01", key, "score"}), 2);
    EXPECT_EQ(s.scores(1, 10).size(), 1u);
    // Keys of the new run sort after those of the old one.
    EXPECT_LT(key, s.push({"ranking", "Scene01"}, json(1)));
    std::filesystem::remove_all(dir);
}

// A writer killed at random moments: every write it reported done is there afterwards,
// and the file is whole.
TEST(Store, SurvivesAKillAtAnyMoment) {
    auto dir = tempDir("kill");
    const std::string file = (dir / "kill.db").string();
    // The fixed seed repeats the delays, but where in a write the kill lands still varies with
    // scheduling.
    std::mt19937 rng(12345);
    // Kept across the rounds, which share one file, so keys from the first round must also outlive
    // the later kills.
    std::set<std::string> acknowledged;
    for (int round = 0; round < 6; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // The parent has no store open here; an SQLite connection must not be carried across a
        // fork.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            try {
                Store s(file);
                for (int i = 0; i < 100000; ++i) {
                    std::string key = s.push({"ranking", "Scene01"}, json{{"name", "K"}, {"score", i}});
                    key += '\n';
                    // Reported only after push has returned, so a key in the pipe stands for a
                    // finished write. The other order could report a record that was never stored.
                    if (::write(pipeFds[1], key.data(), key.size()) < 0) break;
                }
            } catch (...) {
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(30, 250)(rng)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string got;
        char buf[4096];
        // What the child wrote stays readable after its death. The read ends with 0 once no write
        // end is open, which is why the parent closed its own copy.
        for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        // Takes only pieces ended by a newline, so a key cut short would not count as reported.
        for (std::size_t start = 0, nl; (nl = got.find('\n', start)) != std::string::npos; start = nl + 1)
            acknowledged.insert(got.substr(start, nl - start));
    }
    // With no reported keys, the loop over them below would pass without checking anything.
    ASSERT_FALSE(acknowledged.empty());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Gives a single row reading ok when SQLite finds no damage, and otherwise rows that
        // describe the problems.
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    Store s(file);
    auto stored = s.get({"ranking", "Scene01"});
    // Checked in this direction only: a push may be stored and the child killed before reporting
    // it, so the file can hold more keys than the set.
    for (auto& key : acknowledged) {
        ASSERT_TRUE(stored.contains(key)) << key;
        // Whole records only: a record is written in one transaction.
        EXPECT_EQ(stored[key].size(), 2u) << key;
    }
    // Covers those unreported records too: each must have both name and score.
    for (auto& [key, record] : stored.items()) EXPECT_EQ(record.size(), 2u) << key;
    std::filesystem::remove_all(dir);
}
