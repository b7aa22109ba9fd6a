#include "engine/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

int warningsNaming(const Log& log, const std::string& text) {
    int n = 0;
    for (const LogLine& line : log.history()) {
        if (line.level == LogLevel::Warning && line.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

int warnings(const Log& log) { return warningsNaming(log, ""); }

// Every test gets its own empty folder, removed afterwards, and a quiet log.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();  // "Case/OnDisk" for parameterised tests
        for (char& ch : name) {
            if (ch == '/') ch = '_';
        }
        folder = fs::temp_directory_path() /
                 ("zb_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
        fs::create_directories(folder);
        file = folder / "settings.json";
        log.setEcho(false);
    }
    ~SettingsTest() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path kept(int n = 0) const {
        fs::path p = file;
        p += n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        return p;
    }

    fs::path folder;
    fs::path file;
    Log log;
};

// The same reading contract holds in memory and backed by a file.
class SettingsValues : public SettingsTest, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<Settings> make() {
        return GetParam() ? std::make_unique<Settings>(log, file) : std::make_unique<Settings>(log);
    }
};

TEST_P(SettingsValues, MissingKeysReadAsZeroAndEmpty) {
    const auto owned = make();
    Settings& s = *owned;
    EXPECT_EQ(s.getInt("volume"), 0);
    EXPECT_EQ(s.getString("nome"), "");
    EXPECT_FALSE(s.hasKey("volume"));
}

TEST_P(SettingsValues, IntsAndStringsAreKeptApart) {
    const auto owned = make();
    Settings& s = *owned;
    s.setInt("volume", 7);
    s.setString("nome", "FUMAÇA");
    EXPECT_EQ(s.getInt("volume"), 7);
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
    EXPECT_EQ(warnings(log), 0);
}

TEST_P(SettingsValues, DeleteKeyAndDeleteAll) {
    const auto owned = make();
    Settings& s = *owned;
    s.setInt("a", 1);
    s.setString("b", "x");
    s.setInt("c", 3);
    s.deleteKey("a");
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

INSTANTIATE_TEST_SUITE_P(InMemoryAndOnDisk, SettingsValues, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "OnDisk" : "InMemory"; });

TEST_F(SettingsTest, InMemoryNeverWrites) {
    Settings s(log);
    int writes = 0;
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
    EXPECT_TRUE(s.tempFile().empty());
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
    EXPECT_EQ(warnings(log), 0);
    EXPECT_FALSE(fs::exists(kept()));
}

TEST_F(SettingsTest, EntriesOfTheWrongTypeAreSkippedOneByOne) {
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
        EXPECT_EQ(warningsNaming(log, "'" + std::string(key) + "'"), 1);
    }
    // A key in both sections keeps its first, int, value.
    EXPECT_EQ(s.getString("ok"), "");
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
            ASSERT_EQ(warnings(log), 1);
            const std::string& warning = log.history().back().text;
            EXPECT_NE(warning.find(file.string() + "'"), std::string::npos) << warning;
            EXPECT_NE(warning.find(kept().string()), std::string::npos) << warning;
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(readFile(kept()), c.text);

            s.setInt("volume", 9);  // and the game carries on saving
        }
        EXPECT_EQ(Settings(log, file).getInt("volume"), 9);
        EXPECT_EQ(warnings(log), 1);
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
    const std::string half = whole.substr(0, whole.size() / 2);
    writeFile(file, half);

    Settings s(log, file);
    EXPECT_FALSE(s.hasKey("volume"));
    EXPECT_FALSE(s.hasKey("nome"));
    EXPECT_EQ(warningsNaming(log, kept().string()), 1);
    EXPECT_EQ(readFile(kept()), half);
}

TEST_F(SettingsTest, LaterBrokenFilesNeverOverwriteOnesKeptEarlier) {
    const std::string bodies[] = {"first {", "second [", "third \""};
    for (const std::string& body : bodies) {
        writeFile(file, body);
        Settings s(log, file);
    }
    EXPECT_EQ(readFile(kept()), bodies[0]);
    EXPECT_EQ(readFile(kept(1)), bodies[1]);
    EXPECT_EQ(readFile(kept(2)), bodies[2]);
    EXPECT_EQ(warningsNaming(log, kept(1).string()), 1);
    EXPECT_EQ(warnings(log), 3);
}

TEST_F(SettingsTest, UnwritableFolderWarnsAndKeepsValuesInMemory) {
    // A plain file where the folder should be: no folder can be made, even for root.
    const fs::path blocker = folder / "blocker";
    writeFile(blocker, "not a folder");
    const fs::path target = blocker / "settings.json";

    Settings s(log, target);
    s.setInt("volume", 4);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(warningsNaming(log, target.string()), 1);
    s.setString("nome", "FUMAÇA");
    EXPECT_EQ(warnings(log), 2);  // one line per failed change

    EXPECT_EQ(s.getInt("volume"), 4);
    EXPECT_EQ(s.getString("nome"), "FUMAÇA");
    EXPECT_EQ(readFile(blocker), "not a folder");
}

TEST_F(SettingsTest, FailedWriteLeavesTheOldFileUntouchedAndIsRetried) {
    Settings s(log, file);
    s.setInt("volume", 1);
    const std::string before = readFile(file);

    // A folder in the way of the temp file makes the write fail at its first step.
    fs::create_directories(s.tempFile() / "in the way");
    s.setInt("volume", 2);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(s.getInt("volume"), 2);
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(Settings(log, file).getInt("volume"), 1);

    // Setting the same value again must not be skipped as "unchanged": the file is behind.
    fs::remove_all(s.tempFile());
    s.setInt("volume", 2);
    EXPECT_EQ(warnings(log), 1);
    EXPECT_EQ(Settings(log, file).getInt("volume"), 2);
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

        Settings s(log, file);
        fs::remove(s.tempFile());
        s.setInt("volume", 3);
        s.setString("nome", "JÁ VIU ZAMBOREL?");
        s.setString("longo", std::string(200, 'z'));  // several pieces long
        const std::string complete = readFile(file);

        int call = 0;
        std::vector<std::size_t> seen;
        s.setWriteHook([&](std::size_t bytesWritten) {
            seen.push_back(bytesWritten);
            return call++ != c.stopAtCall;
        });
        s.setInt("volume", 8);
        s.setWriteHook(nullptr);

        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.stopAtCall + 1));
        EXPECT_EQ(warnings(log), 1);
        EXPECT_EQ(s.getInt("volume"), 8);  // still in memory
        EXPECT_EQ(readFile(file), complete);
        // The partial temp file stays behind, as after a crash.
        ASSERT_TRUE(fs::exists(s.tempFile()));
        const std::string partial = readFile(s.tempFile());
        EXPECT_EQ(partial.size(), seen.back());
        EXPECT_LT(partial.size(), complete.size());

        log.clearHistory();
        Settings next(log, file);
        EXPECT_EQ(next.getInt("volume"), 3);
        EXPECT_EQ(next.getString("nome"), "JÁ VIU ZAMBOREL?");
        EXPECT_EQ(next.getString("longo"), std::string(200, 'z'));
        EXPECT_EQ(warnings(log), 0);
        EXPECT_FALSE(fs::exists(kept()));

        // The next write goes through over the leftover.
        next.setInt("volume", 5);
        EXPECT_EQ(warnings(log), 0);
        EXPECT_FALSE(fs::exists(next.tempFile()));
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
    writeFile(Settings(log, file).tempFile(), R"({"ints": {"volume": 99}, "strings": {"extra": "x"}})");

    Settings s(log, file);
    EXPECT_EQ(s.getInt("volume"), 3);
    EXPECT_FALSE(s.hasKey("extra"));
    EXPECT_EQ(warnings(log), 0);
}

}  // namespace
}  // namespace engine
