// SPDX-License-Identifier: MIT
#include "engine/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <atomic>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes exact, so tests can compare file contents and sizes directly. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    // Writes in place, bypassing Settings and its temp file. The stream closes on return, so the
    // text is on disk before a test opens Settings on it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Counts matching lines, not occurrences, over the history since the last clearHistory(). Tests
// that loop over cases rely on that reset.
int warningsNaming(const Log& log, const std::string& text) {
    int n = 0;
    for (const LogLine& line : log.history()) {
        if (line.level == LogLevel::Warning && line.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

int warnings(const Log& log) { return warningsNaming(log, ""); }

// Temp files a write left behind next to the settings file.
std::vector<fs::path> tempFiles(const fs::path& file) {
    std::vector<fs::path> out;
    // With settings.json the prefix is "settings.json.tmp", which matches both that bare name and
    // numbered ones such as "settings.json.tmp.1.0". The kept ".corrupt" files and the settings
    // file itself do not match.
    const std::string prefix = file.filename().string() + ".tmp";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
    return out;
}

// Every test gets its own empty folder, removed afterwards, and a quiet log.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();  // "Case/OnDisk" for parameterised tests
        // A slash would be taken as a folder separator when the name joins the path, so
        // "DeleteKeyAndDeleteAll/OnDisk" becomes "DeleteKeyAndDeleteAll_OnDisk".
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        // The process id separates test programs running at the same time, and the counter
        // separates tests within one process, including repeats of the same test.
        folder = fs::temp_directory_path() /
                 ("zb_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
        fs::create_directories(folder);
        file = folder / "settings.json";
        log.setEcho(false);
    }
    ~SettingsTest() override {
        // The error_code overload reports a failed removal through ec. The throwing overload could
        // let an exception out of a destructor, which ends the program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Builds the name a broken file is kept under: kept() is "settings.json.corrupt" and kept(2)
    // is "settings.json.corrupt.2". The += operator extends the file name itself, where / would
    // add a path component.
    fs::path kept(int n = 0) const {
        fs::path p = file;
        p += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        return p;
    }

    fs::path folder;
    // Only a path: the fixture does not create the file, so a test starts from the missing-file
    // case unless it writes one.
    fs::path file;
    // As a fixture member it outlives the Settings objects that test bodies hold as locals. That
    // order matters because a Settings may still try to save while it is being destroyed.
    Log log;
};

// The same reading contract holds in memory and backed by a file.
class SettingsValues : public SettingsTest, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<Settings> make() {
        // A true parameter backs the store with the fixture's file and false leaves it in memory
        // only. Tests built on this must therefore not assume that a file exists.
        return GetParam() ? std::make_unique<Settings>(log, file) : std::make_unique<Settings>(log);
    }
};

TEST_P(SettingsValues, MissingKeysReadAsZeroAndEmpty) {
    const auto owned = make();
    Settings& s = *owned;
    EXPECT_EQ(s.getInt("volume"), 0);
    EXPECT_EQ(s.getString("nome"), "");
    // hasKey is what tells a missing key from one that holds a stored zero, since getInt gives 0
    // for both.
    EXPECT_FALSE(s.hasKey("volume"));
}

TEST_P(SettingsValues, IntsAndStringsAreKeptApart) {
    const auto owned = make();
    Settings& s = *owned;
    s.setInt("volume", 7);
    s.setString("nome", "FUMAÇA");
    EXPECT_EQ(s.getInt("volume"), 7);
    // Asking for the other type gives that type's default and leaves the stored value alone: the
    // int 7 is neither turned into text here nor lost.
    EXPECT_EQ(s.getString("volume"), "");
    EXPECT_EQ(s.getString("nome"), "FUMAÇA");
    EXPECT_EQ(s.getInt("nome"), 0);  // never parsed as a number
    EXPECT_TRUE(s.hasKey("volume"));
    EXPECT_TRUE(s.hasKey("nome"));

    s.setString("volume", "12");  // now a string, no longer an int
    EXPECT_EQ(s.getInt("volume"), 0);
    EXPECT_EQ(s.getString("volume"), "12");
    s.setInt("nome", -3);
    EXPECT_EQ(s.getString("nome"), "");
    EXPECT_EQ(s.getInt("nome"), -3);
    // Reading with the wrong type and changing a key's type are ordinary use, so neither may log a
    // warning.
    EXPECT_EQ(warnings(log), 0);
}

TEST_P(SettingsValues, DeleteKeyAndDeleteAll) {
    const auto owned = make();
    Settings& s = *owned;
    s.setInt("a", 1);
    s.setString("b", "x");
    s.setInt("c", 3);
    s.deleteKey("a");
    // Deleting a key that was never set must do nothing: "b" is still checked afterwards.
    s.deleteKey("absent");
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_EQ(s.getInt("a"), 0);
    EXPECT_EQ(s.getString("b"), "x");
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("b"));
    EXPECT_FALSE(s.hasKey("c"));
    s.setInt("c", 4);  // usable after deleteAll
    EXPECT_EQ(s.getInt("c"), 4);
}

// Bool() yields false and true, so each TEST_P runs twice. The lambda's text becomes the suffix of
// the test name, which the fixture then uses in its folder name.
INSTANTIATE_TEST_SUITE_P(InMemoryAndOnDisk, SettingsValues, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "OnDisk" : "InMemory"; });

TEST_F(SettingsTest, InMemoryNeverWrites) {
    Settings s(log);
    int writes = 0;
    // The hook is consulted during a write and can stop it by returning false. This one lets
    // writes go on and counts them, so a count of zero shows that no write was even attempted.
    s.setWriteHook([&](std::size_t) {
        ++writes;
        return true;
    });
    s.setInt("a", 1);
    s.setString("b", "x");
    s.deleteKey("a");
    s.deleteAll();
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(s.file().empty());
    EXPECT_TRUE(s.lockFile().empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SettingsTest, MissingFileStartsEmptyWithoutWarningAndAppearsWithTheFirstChange) {
    Settings s(log, file);
    EXPECT_EQ(s.file(), file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(warnings(log), 0);
    s.setInt("a", 1);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile) {
    struct IntCase {
        const char* key;
        int value;
    };
    // The two ends of the int range show that nothing is narrowed or clipped on the way through
    // JSON. The zero equals what a missing key reads as, so only the hasKey check below proves it
    // was stored.
    const IntCase ints[] = {{"zero", 0}, {"neg", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"ação", 42}};
    struct StringCase {
        const char* key;
        const char* value;
    };
    const StringCase strings[] = {
        {"empty", ""},
        {"fumaca", "FUMAÇA"},
        {"pergunta", "JÁ VIU ZAMBOREL?"},
        {"escapes", "aspas \" barra \\ nova\nlinha\ttab"},
        {"emoji", "🎯 ñ €"},
    };
    {
        Settings s(log, file);
        for (const auto& c : ints) s.setInt(c.key, c.value);
        for (const auto& c : strings) s.setString(c.key, c.value);
    }
    // A fresh object shares only the path with the one that wrote, so what it returns must have
    // come from the file.
    Settings back(log, file);
    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(back.hasKey(c.key));
        EXPECT_EQ(back.getInt(c.key), c.value);
        EXPECT_EQ(back.getString(c.key), "");
    }
    for (const auto& c : strings) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(back.hasKey(c.key));
        EXPECT_EQ(back.getString(c.key), c.value);
        EXPECT_EQ(back.getInt(c.key), 0);
    }
    EXPECT_EQ(warnings(log), 0);
}

TEST_F(SettingsTest, CreatesMissingFolders) {
    const fs::path deep = folder / "a" / "b" / "settings.json";
    {
        Settings s(log, deep);
        s.setString("k", "v");
    }
    EXPECT_EQ(Settings(log, deep).getString("k"), "v");
    EXPECT_EQ(warnings(log), 0);
}

TEST_F(SettingsTest, FileIsReadableJsonWithTypedSectionsAndSortedKeys) {
    {
        Settings s(log, file);
        s.setInt("zeta", 1);
        s.setString("nome", "FUMAÇA");
        s.setInt("alfa", 2);
        s.setString("beta", "b");
    }
    const std::string text = readFile(file);
    const auto root = nlohmann::json::parse(text);
    // Comparing parsed values ignores the order of keys and the layout, which is why the checks
    // that follow search the raw text instead.
    EXPECT_EQ(root, nlohmann::json::parse(R"({"ints": {"alfa": 2, "zeta": 1},
                                             "strings": {"beta": "b", "nome": "FUMAÇA"}})"));
    EXPECT_LT(text.find("\"alfa\""), text.find("\"zeta\""));
    EXPECT_LT(text.find("\"beta\""), text.find("\"nome\""));
    EXPECT_NE(text.find("FUMAÇA"), std::string::npos);  // kept as text, not \u escapes
    EXPECT_NE(text.find('\n'), text.rfind('\n'));       // one entry per line, not one long line
}

TEST_F(SettingsTest, DeletesPersist) {
    {
        Settings s(log, file);
        s.setInt("a", 1);
        s.setString("b", "x");
        s.setInt("c", 3);
        s.deleteKey("a");
    }
    {
        Settings s(log, file);
        EXPECT_FALSE(s.hasKey("a"));
        EXPECT_EQ(s.getString("b"), "x");
        EXPECT_EQ(s.getInt("c"), 3);
        s.deleteAll();
    }
    Settings s(log, file);
    EXPECT_FALSE(s.hasKey("b"));
    EXPECT_FALSE(s.hasKey("c"));
    // The file left by deleteAll must load as a good one: no warning, and nothing set aside as
    // broken.
    EXPECT_EQ(warnings(log), 0);
    EXPECT_FALSE(fs::exists(kept()));
}

TEST_F(SettingsTest, EntriesOfTheWrongTypeAreSkippedOneByOne) {
    // The limits are tested from both sides: 2147483647 fits an int and 2147483648 does not, nor
    // does -2147483649. The value 18446744073709551615 is the largest unsigned 64-bit number,
    // which a careless cast would turn into -1. The text "7" and the flag true must not be
    // converted to numbers either.
    writeFile(file, R"({
        "ints": {"ok": 5, "min": -2147483648, "max": 2147483647,
                 "float": 1.5, "tooBig": 2147483648, "tooSmall": -2147483649, "huge": 18446744073709551615,
                 "text": "7", "flag": true, "nothing": null, "list": [1]},
        "strings": {"nome": "JÁ VIU ZAMBOREL?", "number": 3, "obj": {}, "ok": "also an int"}
    })");
    Settings s(log, file);
    EXPECT_EQ(s.getInt("ok"), 5);
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    EXPECT_EQ(s.getString("nome"), "JÁ VIU ZAMBOREL?");

    const char* skipped[] = {"float", "tooBig", "tooSmall", "huge", "text", "flag", "nothing", "list", "number", "obj"};
    for (const char* key : skipped) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(s.hasKey(key));
        // The quotes are part of the search so that a short key such as "text" or "list" cannot
        // match an ordinary word elsewhere in a warning.
        EXPECT_EQ(warningsNaming(log, "'" + std::string(key) + "'"), 1);
    }
    // A key in both sections keeps its first, int, value.
    EXPECT_EQ(s.getString("ok"), "");
    // Ten skipped keys plus the repeated "ok" make eleven warnings, so nothing else may have been
    // complained about.
    EXPECT_EQ(warnings(log), static_cast<int>(std::size(skipped)) + 1);
    // A good file with a few bad entries is not a corrupt file.
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(kept()));
}

TEST_F(SettingsTest, BrokenFileIsKeptAsideAndTheGameStartsEmpty) {
    struct Case {
        const char* name;
        std::string text;
    };
    // These faults condemn the whole file, unlike a single entry of the wrong type. Several are
    // valid JSON with the wrong shape: a root or a section that is not an object, or a section
    // name that is not known. In the last case 0xC3 starts a two-byte UTF-8 sequence, but a
    // closing quote follows it.
    const Case cases[] = {
        {"not json", "volume=3"},
        {"empty", ""},
        {"cut short", R"({"ints": {"volume": 3}, "strings": {"nome": "FUM)"},
        {"array", "[1, 2]"},
        {"bare string", R"("FUMAÇA")"},
        {"section not an object", R"({"ints": [1, 2], "strings": {}})"},
        {"unknown section", R"({"ints": {}, "colours": {"a": 1}})"},
        {"bad utf-8", "{\"strings\": {\"a\": \"\xC3\"}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.text);
        log.clearHistory();
        {
            Settings s(log, file);
            EXPECT_FALSE(s.hasKey("volume"));
            EXPECT_FALSE(s.hasKey("a"));
            // An assertion that stops the test, because history().back() on the next line needs at
            // least one line to exist.
            ASSERT_EQ(warnings(log), 1);
            const std::string& warning = log.history().back().text;
            // The closing quote matters: the kept path begins with the settings path, so without
            // it the mention of "settings.json.corrupt" would satisfy this check by itself.
            EXPECT_NE(warning.find(file.string() + "'"), std::string::npos) << warning;
            EXPECT_NE(warning.find(kept().string()), std::string::npos) << warning;
            // The broken file is moved, not copied, which leaves the name free for the next save.
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(readFile(kept()), c.text);

            s.setInt("volume", 9);  // and the game carries on saving
        }
        EXPECT_EQ(Settings(log, file).getInt("volume"), 9);
        EXPECT_EQ(warnings(log), 1);
        // Frees the first kept name for the next case. Otherwise that case's file would be kept
        // under a numbered name and the checks on kept() would look at the wrong one.
        fs::remove(kept());
        fs::remove(file);
    }
}

TEST_F(SettingsTest, FileTruncatedMidwayIsKeptAside) {
    {
        Settings s(log, file);
        s.setInt("volume", 3);
        s.setString("nome", "JÁ VIU ZAMBOREL?");
        s.setString("cidade", "São Paulo");
    }
    const std::string whole = readFile(file);
    // Half of the text has lost at least the closing brace of the root object, so it cannot parse
    // wherever the cut falls.
    const std::string half = whole.substr(0, whole.size() / 2);
    writeFile(file, half);

    Settings s(log, file);
    EXPECT_FALSE(s.hasKey("volume"));
    EXPECT_FALSE(s.hasKey("nome"));
    EXPECT_EQ(warningsNaming(log, kept().string()), 1);
    EXPECT_EQ(readFile(kept()), half);
}

// The fault of old: a file that could not be read (its permissions) was taken for a
// broken one, moved aside, and the player's progress started from nothing. It is the
// player's: it stays where it is, untouched by this run, which keeps its settings in
// memory and says so once.
TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftWhereItIs) {
    const std::string progress = R"({"ints": {"Scene01HighScore": 4200}, "strings": {}})";
    writeFile(file, progress);
    ::chmod(file.c_str(), 0);
    // Root reads whatever it likes: the check runs as a user the file is closed to.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            ::chmod(folder.c_str(), 0755);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        }
        Log childLog;
        childLog.setEcho(false);
        {
            Settings s(childLog, file);
            if (s.getInt("Scene01HighScore") != 0) ::_exit(4);
            s.setInt("volume", 3);  // kept in memory; the file is not replaced
            if (s.getInt("volume") != 3) ::_exit(5);
            if (warningsNaming(childLog, "left as it is") != 1 || warnings(childLog) != 1) ::_exit(6);
        }
        ::_exit(fs::exists(kept()) ? 7 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(readFile(file), progress);
    EXPECT_FALSE(fs::exists(kept()));
    // Readable again: the progress is all there.
    EXPECT_EQ(Settings(log, file).getInt("Scene01HighScore"), 4200);
}

// Something else in its place (a folder, a pipe) is not a settings file to replace
// either: it stays, and the settings live in memory.
TEST_F(SettingsTest, SomethingThatIsNotAFileInItsPlaceIsLeftAlone) {
    fs::create_directory(file);
    writeFile(file / "inside", "x");
    {
        Settings s(log, file);
        s.setInt("volume", 2);
        EXPECT_EQ(s.getInt("volume"), 2);
        EXPECT_EQ(warnings(log), 1);
        EXPECT_EQ(warningsNaming(log, "is not a file"), 1);
    }
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(readFile(file / "inside"), "x");
}

TEST_F(SettingsTest, LaterBrokenFilesNeverOverwriteOnesKeptEarlier) {
    const std::string bodies[] = {"first {", "second [", "third \""};
    for (const std::string& body : bodies) {
        writeFile(file, body);
        // Opening is enough to move the broken file aside, and the object is gone before the next
        // body is written. The three bodies end up under ".corrupt", ".corrupt.1" and ".corrupt.2"
        // in that order.
        Settings s(log, file);
    }
    EXPECT_EQ(readFile(kept()), bodies[0]);
    EXPECT_EQ(readFile(kept(1)), bodies[1]);
    EXPECT_EQ(readFile(kept(2)), bodies[2]);
    // The search uses kept(1) because its path is specific: the plain kept() path is a prefix of
    // the numbered ones and would match all three warnings.
    EXPECT_EQ(warningsNaming(log, kept(1).string()), 1);
    EXPECT_EQ(warnings(log), 3);
}

TEST_F(SettingsTest, UnwritableFolderWarnsOnceAndKeepsValuesInMemory) {
    // A plain file where the folder should be: no folder can be made, even for root.
    const fs::path blocker = folder / "blocker";
    writeFile(blocker, "not a folder");
    const fs::path target = blocker / "settings.json";

    Settings s(log, target);
    s.setInt("volume", 4);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(warningsNaming(log, target.string()), 1);
    EXPECT_FALSE(s.saved());
    s.setString("nome", "FUMAÇA");
    // The value differs on each pass, so these are 100 real changes. Together with "nome" above
    // that is 101 changes after the first failure, none of which may add a warning.
    for (int frame = 0; frame < 100; ++frame) s.setInt("frame", frame);  // a value set every frame
    EXPECT_EQ(warnings(log), 1) << "one warning for the whole run of failures";

    EXPECT_EQ(s.getInt("volume"), 4);
    EXPECT_EQ(s.getString("nome"), "FUMAÇA");
    EXPECT_EQ(readFile(blocker), "not a folder");
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFileUntouchedAndIsRetriedAtTheNextChange) {
    Settings s(log, file);
    s.setInt("volume", 1);
    const std::string before = readFile(file);

    bool fail = true;
    int attempts = 0;
    // Both variables are captured by reference, so the test can switch failure on and off and
    // reset the count without installing a new hook.
    s.setWriteHook([&](std::size_t) {
        ++attempts;
        return !fail;
    });
    s.setInt("volume", 2);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_FALSE(s.saved());
    EXPECT_EQ(s.getInt("volume"), 2);
    EXPECT_EQ(readFile(file), before);
    // A second Settings sees only the file, so it still reads 1 while the first holds 2 in memory.
    EXPECT_EQ(Settings(log, file).getInt("volume"), 1);

    // Setting the same value again is no change and tries nothing: a setting written
    // every frame must not turn into a write attempt every frame.
    attempts = 0;
    s.setInt("volume", 2);
    EXPECT_EQ(attempts, 0);
    s.setInt("other", 5);  // a change that still fails: tried, but no second warning
    // One attempt, because the hook stops the write at its first call. The count of hook calls
    // equals the count of writes only while fail is true.
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(warnings(log), 1);

    fail = false;
    s.setInt("music", 1);  // the next change writes everything held in memory
    EXPECT_TRUE(s.saved());
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(log.countContaining("Settings: saved"), 1) << "the recovery is said once";
    // The values of "volume" and "other" were set while writes failed. Finding them here shows
    // that a save writes the whole store, not just the key that triggered it.
    Settings back(log, file);
    EXPECT_EQ(back.getInt("volume"), 2);
    EXPECT_EQ(back.getInt("other"), 5);
    EXPECT_EQ(back.getInt("music"), 1);
}

TEST_F(SettingsTest, AnUnsavedChangeIsTriedOnceMoreAtExit) {
    {
        Settings s(log, file);
        s.setWriteHook([](std::size_t) { return false; });
        s.setInt("volume", 3);
        EXPECT_FALSE(s.saved());
        // Removing the hook is not a change, so nothing is written at this point. The save happens
        // when the block ends and the destructor finds the change still unsaved.
        s.setWriteHook(nullptr);  // the cause went away; nothing else changes before exit
    }
    EXPECT_EQ(Settings(log, file).getInt("volume"), 3);
}

TEST_F(SettingsTest, InterruptedWriteLeavesTheLastCompleteValues) {
    struct Case {
        const char* name;
        int stopAtCall;  // the hook's call number (0-based) that answers false
    };
    // Before the first byte, and after the first piece with more still to come.
    const Case cases[] = {{"before any byte", 0}, {"part-way", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        log.clearHistory();

        std::string complete;
        // Declared outside the block below because the destructor of s calls the hook once more,
        // and the hook uses these by reference.
        int call = 0;
        std::vector<std::size_t> seen;
        {
            Settings s(log, file);
            s.setInt("volume", 3);
            s.setString("nome", "JÁ VIU ZAMBOREL?");
            // The length matters: the write must take more than one piece, or the second case
            // could not stop it with bytes still missing.
            s.setString("longo", std::string(200, 'z'));  // several pieces long
            complete = readFile(file);

            s.setWriteHook([&](std::size_t bytesWritten) {
                seen.push_back(bytesWritten);
                // Stops this write, and the last try at exit too: as if the game had died.
                return call++ < c.stopAtCall;
            });
            s.setInt("volume", 8);

            // Stopping at call 0 gives one hook call, since 0 < 0 is already false. Stopping at
            // call 1 gives two: 0 < 1 lets the first piece through, then 1 < 1 stops the write.
            ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.stopAtCall + 1));
            EXPECT_EQ(warnings(log), 1);
            EXPECT_EQ(s.getInt("volume"), 8);  // still in memory
            EXPECT_EQ(readFile(file), complete);
            // The partial temp file stays behind, as after a crash.
            const auto temps = tempFiles(file);
            ASSERT_EQ(temps.size(), 1u);
            const std::string partial = readFile(temps[0]);
            // The hook's argument is the number of bytes already in the temp file, so the last one
            // seen must equal the size of what was left behind.
            EXPECT_EQ(partial.size(), seen.back());
            EXPECT_LT(partial.size(), complete.size());
            // Cleared so that the check after the block counts only the call made by the try at
            // exit. By then call has passed stopAtCall, so that try is refused at its first call.
            seen.clear();
        }
        EXPECT_EQ(seen.size(), 1u) << "one more try at exit, stopped at once";

        log.clearHistory();
        Settings next(log, file);
        EXPECT_EQ(next.getInt("volume"), 3);
        EXPECT_EQ(next.getString("nome"), "JÁ VIU ZAMBOREL?");
        EXPECT_EQ(next.getString("longo"), std::string(200, 'z'));
        EXPECT_EQ(warnings(log), 0);
        EXPECT_FALSE(fs::exists(kept()));
        EXPECT_TRUE(tempFiles(file).empty()) << "the folder's holder clears what a crash left";

        next.setInt("volume", 5);
        EXPECT_EQ(warnings(log), 0);
        EXPECT_TRUE(tempFiles(file).empty());
        EXPECT_EQ(Settings(log, file).getInt("volume"), 5);
    }
}

TEST_F(SettingsTest, CompleteButUnrenamedTempFileIsIgnored) {
    // A crash between writing the temp file and the rename leaves a whole, valid file
    // beside the real one; only the rename makes it the settings.
    {
        Settings s(log, file);
        s.setInt("volume", 3);
    }
    // The name has the form that temp files take, with a process id and a number after ".tmp". The
    // content is valid on purpose: if it were loaded, "volume" would read 99 and not fail as a
    // parse error.
    writeFile(folder / "settings.json.tmp.1.0", R"({"ints": {"volume": 99}, "strings": {"extra": "x"}})");

    Settings s(log, file);
    EXPECT_EQ(s.getInt("volume"), 3);
    EXPECT_FALSE(s.hasKey("extra"));
    EXPECT_EQ(warnings(log), 0);
}

TEST_F(SettingsTest, TempFilesNeverFollowALink) {
    const fs::path victim = folder / "victim.txt";
    writeFile(victim, "precious");
    // The old fixed temp name, planted as a link before the game starts.
    fs::create_symlink(victim, folder / "settings.json.tmp");
    {
        Settings s(log, file);
        s.setInt("volume", 1);
        EXPECT_TRUE(s.saved());
        // symlink_status looks at the link itself, where a plain exists() would follow it and
        // answer for the victim file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "settings.json.tmp"))) << "a leftover is removed";

        // Links planted while the game runs, on every name this process could pick next:
        // the write refuses them all rather than write through one.
        const std::string pid = std::to_string(::getpid());
        for (int n = 0; n < 3000; ++n)
            fs::create_symlink(victim, folder / ("settings.json.tmp." + pid + "." + std::to_string(n)));
        s.setInt("volume", 2);
        EXPECT_FALSE(s.saved());
        EXPECT_EQ(readFile(victim), "precious");
        // This copy is read-only because s still holds the folder. It reads the last complete
        // file, which the refused write did not touch.
        EXPECT_EQ(Settings(log, file).getInt("volume"), 1);
        // fs::remove deletes the link and not its target. It has to happen before the block ends,
        // so that the try at exit finds a free name and can save 2.
        for (int n = 0; n < 3000; ++n) fs::remove(folder / ("settings.json.tmp." + pid + "." + std::to_string(n)));
    }
    EXPECT_EQ(readFile(victim), "precious");
    // A temp name that was a link, once renamed into place, would have made the settings file
    // itself a link.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)) == false);
    EXPECT_EQ(Settings(log, file).getInt("volume"), 2) << "saved at exit once the links were cleared";
    EXPECT_EQ(readFile(victim), "precious");
}

TEST_F(SettingsTest, ASecondCopyOnTheFolderReadsAndKeepsItsChangesInMemory) {
    Settings first(log, file);
    first.setInt("volume", 1);
    EXPECT_FALSE(first.readOnly());

    // A log of its own lets the warnings of the two copies be counted apart.
    Log secondLog;
    secondLog.setEcho(false);
    Settings second(secondLog, file);
    // Both objects live in one process, so the lock has to tell holders apart by object and not
    // merely by process.
    EXPECT_TRUE(second.readOnly());
    EXPECT_EQ(second.getInt("volume"), 1);
    EXPECT_EQ(warnings(secondLog), 0) << "a copy that only reads has nothing to say";

    // Storing 0 under a new key is a change even though the missing key already read as 0. Of the
    // three changes here, only the first may warn.
    second.setInt("music", 0);
    second.setString("nome", "B");
    second.deleteKey("volume");
    EXPECT_EQ(warnings(secondLog), 1);
    EXPECT_EQ(warningsNaming(secondLog, "another copy of the game"), 1);
    EXPECT_EQ(second.getString("nome"), "B");
    EXPECT_FALSE(second.hasKey("volume"));

    // The holder saves again while the other copy has different values in memory. The third copy
    // below must then find the holder's view: "volume" still there and "nome" absent.
    first.setInt("sound", 1);
    EXPECT_EQ(warnings(log), 0);
    Log readerLog;
    readerLog.setEcho(false);
    Settings reader(readerLog, file);
    EXPECT_EQ(reader.getInt("volume"), 1);
    EXPECT_EQ(reader.getInt("sound"), 1);
    EXPECT_FALSE(reader.hasKey("nome"));
}

TEST_F(SettingsTest, TheLockGoesWithItsHolder) {
    { Settings first(log, file); }
    // The first holder was destroyed within the same process, so its destructor has to release the
    // lock rather than leave that to process exit.
    Settings next(log, file);
    EXPECT_FALSE(next.readOnly());
    next.setInt("volume", 2);
    EXPECT_TRUE(next.saved());
}

// Two copies of the game on one data folder, each killed at a random instant while it
// writes, with a third process reading the file all the while. Every round the file must
// parse, and hold every key that the copy holding the folder reported saved, this round
// and all before.
TEST_F(SettingsTest, TwoCopiesKilledAtRandomNeverTearTheFile) {
    constexpr int kRounds = 100;
    // A fixed seed repeats the same sequence of kill delays from run to run, although process
    // scheduling still varies.
    std::mt19937 random(20240611u);
    // Grows over all rounds and is never cleared, so a key lost in a later round is noticed too.
    std::set<std::string> acknowledged;
    int roundsWithAHolder = 0;
    int tornReads = 0;
    int reads = 0;

    // A writer reports on its pipe: 'L' or 'R' (holder or read-only), then each key saved.
    auto writer = [&](const std::string& tag, int pipeOut) {
        Log quiet;
        quiet.setEcho(false);
        Settings s(quiet, file);
        auto say = [pipeOut](const std::string& line) {
            std::string l = line + "\n";
            // _exit ends the child without running destructors or exit handlers. Those belong to
            // the state copied from the parent, and the fixture's destructor would delete the
            // shared folder.
            if (::write(pipeOut, l.data(), l.size()) < 0) ::_exit(3);
        };
        say(s.readOnly() ? "R" : "L");
        for (int i = 0;; ++i) {
            std::string key = tag + "_" + std::to_string(i);
            // Mixes both types and varies the file size: i = 2 stores two characters, i = 49 is an
            // int, and i = 50 stores a string of length 0.
            if (i % 3 == 2) s.setString(key, std::string(static_cast<std::size_t>(i % 50), 'x'));
            else s.setInt(key, i);
            // Reported only after the save, so a kill between the two leaves a key in the file
            // that was never reported. That is harmless, as only reported keys are demanded later.
            if (s.saved()) say(key);
        }
    };
    auto reader = [&](int pipeOut) {
        int torn = 0, total = 0;
        for (;;) {
            std::ifstream in(file, std::ios::binary);
            // A file that does not exist yet is not counted as a read, so it cannot count as torn.
            if (in) {
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                ++total;
                if (!parseSettings(text).fault.empty()) ++torn;
            }
            // The totals are running ones, so a line replaces those before it and only the last
            // whole line is needed.
            if (total % 20 == 0) {
                std::string l = std::to_string(total) + " " + std::to_string(torn) + "\n";
                if (::write(pipeOut, l.data(), l.size()) < 0) ::_exit(3);
            }
        }
    };
    // Runs body in a child process with the write end of a new pipe and hands the read end to the
    // caller, who must pass it to drain to have it closed.
    auto spawn = [](const std::function<void(int)>& body, int& readEnd) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            body(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        readEnd = fds[0];
        return pid;
    };
    // Reads until end of file, so it must be called only once the writing process is dead. The
    // writers never stop by themselves, and an earlier call would wait for them.
    auto drain = [](int fd) {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        std::vector<std::string> lines;
        std::size_t at = 0;
        // Only whole lines: a kill can cut the last one.
        for (std::size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(all.substr(at, nl - at));
        return lines;
    };

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipes[3];
        pid_t pids[3];
        // The round number in the tag keeps keys distinct, as in "a7_0" and "a8_0". A later round
        // therefore cannot rewrite a lost key and hide the loss.
        pids[0] = spawn([&](int fd) { writer("a" + std::to_string(round), fd); }, pipes[0]);
        pids[1] = spawn([&](int fd) { writer("b" + std::to_string(round), fd); }, pipes[1]);
        pids[2] = spawn(reader, pipes[2]);
        // Each copy dies at its own random instant, from at once to well into its writes.
        std::uniform_int_distribution<int> delay(0, 40000);
        int killAt[2] = {delay(random), delay(random)};
        // Picks the copy that dies first. With delays of 30000 and 12000 microseconds order is 1:
        // sleep 12000, kill the second copy, sleep the remaining 18000, then kill the first.
        int order = killAt[0] <= killAt[1] ? 0 : 1;
        ::usleep(static_cast<useconds_t>(killAt[order]));
        ::kill(pids[order], SIGKILL);
        ::usleep(static_cast<useconds_t>(killAt[1 - order] - killAt[order]));
        ::kill(pids[1 - order], SIGKILL);
        ::kill(pids[2], SIGKILL);
        // Waiting makes sure the children are gone and their pipe ends closed before draining, and
        // that nothing is writing the file when it is parsed below.
        for (pid_t p : pids) ::waitpid(p, nullptr, 0);

        int holders = 0;
        for (int w = 0; w < 2; ++w) {
            std::vector<std::string> lines = drain(pipes[w]);
            if (lines.empty()) continue;  // killed before it said anything
            if (lines[0] == "L") {
                ++holders;
                // Skips the leading "L"; the rest are keys that were reported saved.
                acknowledged.insert(lines.begin() + 1, lines.end());
            } else {
                EXPECT_EQ(lines.size(), 1u) << "a read-only copy never reports a save";
            }
        }
        EXPECT_LE(holders, 1) << "two copies held the folder at once";
        roundsWithAHolder += holders;
        std::vector<std::string> readerLines = drain(pipes[2]);
        if (!readerLines.empty()) {
            std::istringstream last(readerLines.back());
            int total = 0, torn = 0;
            last >> total >> torn;
            reads += total;
            tornReads += torn;
        }

        if (!fs::exists(file)) {
            // A missing file is acceptable only while no save has ever been reported.
            EXPECT_TRUE(acknowledged.empty());
            continue;
        }
        SettingsText now = parseSettings(readFile(file));
        // The parse must succeed before the key checks mean anything, so a failure here ends the
        // test.
        ASSERT_EQ(now.fault, "") << "the file no longer parses";
        EXPECT_TRUE(now.skipped.empty());
        for (const std::string& key : acknowledged) ASSERT_EQ(now.values.count(key), 1u) << key << " was lost";
    }
    EXPECT_EQ(tornReads, 0) << "of " << reads << " reads";
    // Guards against passing with nothing tested: more than 50 holders must have appeared over the
    // 100 rounds, and the next check wants at least one reported save.
    EXPECT_GT(roundsWithAHolder, kRounds / 2) << "the writers were killed before they could write";
    EXPECT_GT(acknowledged.size(), 0u);
}

}  // namespace
}  // namespace engine
