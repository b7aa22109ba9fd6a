// SPDX-License-Identifier: MIT
// The one staged writer every file of the game goes through, with each writer's
// choices: a fixed or a unique staged name, the file's permissions, replacing or
// publishing only where no file is, what a stop part-way stands for, and the clean-up
// of what stopped writers left.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::StagedWrite;

// Binary mode keeps the bytes as they are on disk, so the comparisons below are exact. A file that
// cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Everything in the folder but the file itself.
std::vector<std::string> besides(const fs::path& file) {
    std::vector<std::string> out;
    // The paths compare as written. That works because file is this same folder path joined to a
    // name, which is also how the iterator builds its entries.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path() != file) out.push_back(e.path().filename().string());
    return out;
}

class StagedWriteTest : public ::testing::Test {
protected:
    // Declared before file, whose initialiser reads its path: members are initialised in this
    // order.
    zbtest::TempFolder folder{"zb_staged"};
    fs::path file = folder.path() / "f.json";
};

TEST_F(StagedWriteTest, EachNamingWritesTheWholeFileAndLeavesNothingBeside) {
    struct Case {
        const char* name;
        StagedWrite::Name naming;
        unsigned mode;
        bool flushFolder;
    };
    const Case cases[] = {
        {"fixed name", StagedWrite::Name::Fixed, 0644, false},
        {"unique name, owner only, folder flushed", StagedWrite::Name::Unique, 0600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StagedWrite how;
        how.name = c.naming;
        how.mode = c.mode;
        how.flushFolder = c.flushFolder;
        // The first text creates the file and the second replaces it, so both ways are covered for
        // each naming.
        for (const std::string text : {"first", "the second, longer"}) {
            const engine::StagedResult r = engine::writeStaged(file, text, how);
            ASSERT_TRUE(r.ok()) << r.text();
            EXPECT_EQ(readFile(file), text);
            EXPECT_TRUE(besides(file).empty());
        }
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        if (c.mode == 0600) {
            // 0600 & 077 is 0, while a file left at 0644 would give 044 and fail.
            EXPECT_EQ(st.st_mode & 077, 0u) << "readable by others";
        }
        // The next case must start with no file, or its first write would be a replacement and not
        // a creation.
        fs::remove(file);
    }
}

TEST_F(StagedWriteTest, PublishedOnlyWhereNoFileIsYet) {
    StagedWrite how;
    how.name = StagedWrite::Name::Unique;
    how.publish = StagedWrite::Publish::OnlyIfAbsent;
    engine::StagedResult first = engine::writeStaged(file, "mine", how);
    ASSERT_TRUE(first.ok()) << first.text();
    EXPECT_FALSE(first.alreadyThere);
    engine::StagedResult second = engine::writeStaged(file, "theirs", how);
    // Losing is no failure: ok() holds, and alreadyThere alone tells the caller that its text was
    // not the one kept.
    ASSERT_TRUE(second.ok()) << second.text();
    EXPECT_TRUE(second.alreadyThere);
    EXPECT_EQ(readFile(file), "mine");
    EXPECT_TRUE(besides(file).empty()) << "the loser's staged copy goes";
}

TEST_F(StagedWriteTest, AStopPartWayIsAFullDiskOrACrashAsTheWriterSays) {
    // The temporary stream closes at the semicolon, so "old" is on disk before the writer starts.
    std::ofstream(file) << "old";
    for (bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "a crash" : "a full disk");
        StagedWrite how;
        how.name = StagedWrite::Name::Unique;
        how.piece = 4;
        how.stopIsCrash = crash;
        // The hook hears how many bytes are written so far and stops the write by returning false.
        // With pieces of 4 it goes on at 4 and stops at 8 of the 12 bytes, which is why a crash
        // leaves "twelve b".
        how.hook = [](std::size_t written) { return written < 8; };
        const engine::StagedResult r = engine::writeStaged(file, "twelve bytes", how);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.text().find("f.json"), std::string::npos) << r.text();
        EXPECT_EQ(readFile(file), "old");
        const std::vector<std::string> left = besides(file);
        // After a full disk the writer lives on and clears its staged copy itself. A dead one
        // cannot, so its copy stays until removeStaged() is called.
        if (!crash) {
            EXPECT_TRUE(left.empty());
        } else {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(readFile(folder.path() / left[0]), "twelve b") << "what the dead writer had written";
            engine::removeStaged(file);
        }
    }
}

TEST_F(StagedWriteTest, LeftoversGoByAgeAndALinkGoesWithoutItsTarget) {
    const fs::path victim = folder.path() / "victim";
    std::ofstream(victim) << "precious";
    auto plant = [&](const std::string& name, bool old) {
        const fs::path p = folder.path() / name;
        std::ofstream(p) << "half";
        // An hour back is well past the ten minutes asked for below; a file planted without this
        // counts as fresh.
        if (old) fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    plant("f.json.part", true);
    plant("f.json.tmp.1.2", true);
    plant("f.json.tmp.3.4", false);  // another writer's, under way
    fs::create_symlink(victim, folder.path() / "f.json.tmp.5.6");
    plant("g.json.tmp.1.2", true);  // another file's

    // The link goes although it was made a moment ago, so the age limit does not shield links. It
    // is the link that is removed and not what it points at, which leaves "precious" in place.
    engine::removeStaged(file, std::chrono::minutes(10));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"f.json.tmp.3.4", "g.json.tmp.1.2", "victim"}));
    EXPECT_EQ(readFile(victim), "precious");

    // With no age given even the fresh staged file goes, so a call like this would also take the
    // copy of a writer still under way.
    engine::removeStaged(file);
    EXPECT_FALSE(fs::exists(folder.path() / "f.json.tmp.3.4"));
    EXPECT_TRUE(fs::exists(folder.path() / "g.json.tmp.1.2"));
}

TEST_F(StagedWriteTest, WritersAtOnceNeverShareAStagedFile) {
    // Two launches (or two engines' threads) writing one cache at the same moment.
    constexpr int kWriters = 8, kWrites = 20;
    std::vector<std::string> texts;
    // "writer " and one digit make 8 bytes, so each text has 5008. A file cut short or run
    // together matches none of them.
    for (int w = 0; w < kWriters; ++w) texts.push_back("writer " + std::to_string(w) + std::string(5000, 'x'));
    // Each thread counts in its own slot, and the slots are read after the joins, so no lock is
    // needed.
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            StagedWrite how;
            how.name = StagedWrite::Name::Unique;
            how.flushFile = false;
            for (int i = 0; i < kWrites; ++i)
                if (!engine::writeStaged(file, texts[static_cast<std::size_t>(w)], how).ok()) ++failures[static_cast<std::size_t>(w)];
        });
    for (std::thread& t : writers) t.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    // Which writer comes last is left to the scheduler, so any one of the texts will do, as long
    // as it is whole.
    const std::string last = readFile(file);
    EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end()) << "a whole file of one writer";
    EXPECT_TRUE(besides(file).empty());
}

}  // namespace
