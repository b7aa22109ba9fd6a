// SPDX-License-Identifier: MIT
// The checked reading every data file goes through: conversions that refuse rather than
// wrap, members nobody knows, files that are not files.
#include "engine/data_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The data reader is exercised from JSON text or a file on disk up to a typed value, and what
// counts in a refusal is the exact message. failure() makes those messages comparable: it runs a
// call and returns the text of the DataError it threw, or "(no error)" if nothing was thrown,
// while an exception of another type passes through and fails the test. Most messages start with
// the file name given to DataValue or parseDataText, followed by the path of the member at fault,
// as in "f.json: nested.extra: ...".
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const DataError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(DataReaderTest, WholeNumbersAreCheckedInSixtyFourBitsBeforeNarrowing) {
    // value is compared only when ok is true, so the 0 in the refused rows is a filler. The rows
    // sit on both sides of each edge: 2147483647 is taken and 2147483648 refused. 7.0 is refused
    // although it equals 7, because it is written as a fraction.
    struct Case {
        const char* text;
        int min, max;
        bool ok;
        int value;
    } cases[] = {
        {"0", 0, 0, true, 0},
        {"-2147483648", INT_MIN, INT_MAX, true, INT_MIN},
        {"2147483647", INT_MIN, INT_MAX, true, INT_MAX},
        {"2147483648", INT_MIN, INT_MAX, false, 0},
        {"-2147483649", INT_MIN, INT_MAX, false, 0},
        {"1099511627776", 0, 1000, false, 0},          // 2^40 would wrap to 0
        {"4294967296", INT_MIN, INT_MAX, false, 0},    // 2^32 likewise
        {"18446744073709551615", 0, INT_MAX, false, 0},
        {"9223372036854775808", INT_MIN, INT_MAX, false, 0},
        {"1e300", INT_MIN, INT_MAX, false, 0},
        {"7.0", 0, 10, false, 0},
        {"7.5", 0, 10, false, 0},
        {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},
        {"true", 0, 10, false, 0},
        {"\"7\"", 0, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        json j = json::parse(c.text);
        DataValue v(j, "f.json");
        if (c.ok) {
            EXPECT_EQ(v.integer(c.min, c.max), c.value);
        } else {
            std::string err = failure([&] { v.integer(c.min, c.max); });
            // rfind(prefix, 0) can match only at position 0, so this asks whether the message
            // starts with the text. The comparison stops after the lower bound, as the rest varies
            // with the upper bound and the value.
            EXPECT_EQ(err.rfind("f.json: must be a whole number from " + std::to_string(c.min), 0), 0u) << err;
        }
    }
}

TEST(DataReaderTest, NumbersMustBeFiniteAndInRange) {
    json j = json::parse(R"({"a": 0.5, "b": 1e300, "c": -3, "d": "x", "e": 2})");
    DataValue v(j, "f.json");
    EXPECT_FLOAT_EQ(v["a"].number(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(v["e"].number(0, 2), 2.0f) << "a whole number is a number";
    // 1e300 fits a double but lies far beyond the largest float, about 3.4e38, so the range has to
    // be checked before narrowing or it would become infinity.
    EXPECT_EQ(failure([&] { v["b"].number(0, 1e30f); }), "f.json: b: must be a number from 0 to 1e+30, not 1e+300");
    EXPECT_EQ(failure([&] { v["c"].number(0, 1); }), "f.json: c: must be a number from 0 to 1, not -3");
    EXPECT_EQ(failure([&] { v["d"].number(0, 1); }), "f.json: d: must be a number from 0 to 1, not \"x\"");
}

TEST(DataReaderTest, UnknownMembersAndMissingOnesAreNamed) {
    json j = json::parse(R"({"known": 1, "nested": {"inner": 2, "extra": 3}, "stray": 4})");
    DataValue top(j, "f.json");
    // Reading a member also marks it as known. done() later refuses whatever was not asked for, so
    // the reads have to come first.
    top["known"].integer(0, 9);
    DataValue nested = top["nested"];
    nested["inner"].integer(0, 9);
    // Asking for an absent member with find() is no error, yet the name is remembered: "optional"
    // turns up in the expected list of top.done() below.
    EXPECT_FALSE(top.find("optional").has_value());
    EXPECT_EQ(failure([&] { nested.done(); }), "f.json: nested.extra: unknown field (expected: inner)");
    // Each object answers for its own members only: top reports "stray" and says nothing of
    // "extra", which belongs to nested.
    EXPECT_EQ(failure([&] { top.done(); }), "f.json: stray: unknown field (expected: known, nested, optional)");
    EXPECT_EQ(failure([&] { top["absent"]; }), "f.json: needs \"absent\"");
    // The path stops at "known", since that is the value with the wrong type; "x" is never
    // reached.
    EXPECT_EQ(failure([&] { top["known"]["x"]; }), "f.json: known: must be an object, not 1");
}

TEST(DataReaderTest, ListsPointsAndTexts) {
    json j = json::parse(R"({"l": [1, 2, 3], "p": [1, 2.5], "t": "FUMAÇA", "c": "a\u0001b", "long": "abcdef"})");
    DataValue v(j, "f.json");
    EXPECT_EQ(v["l"].list(1, 3).size(), 3u);
    EXPECT_EQ(failure([&] { v["l"].list(1, 2); }), "f.json: l: must hold 1 to 2 entries, not 3");
    EXPECT_EQ(failure([&] { v["l"].list(1, 3)[2].text(0, 9); }), "f.json: l[2]: must be a string, not 3");
    Vec2 p = v["p"].point(-5, 5);
    EXPECT_FLOAT_EQ(p.y, 2.5f);
    // The x of 1 lies within -1 to 2 and passes; the y of 2.5 does not, so the path names entry 1,
    // counted from zero.
    EXPECT_EQ(failure([&] { v["p"].point(-1, 2); }), "f.json: p[1]: must be a number from -1 to 2, not 2.5");
    EXPECT_EQ(v["t"].text(1, 20), "FUMAÇA");
    EXPECT_EQ(failure([&] { v["c"].text(0, 20); }), "f.json: c: must not hold control characters");
    EXPECT_EQ(failure([&] { v["long"].text(0, 3); }), "f.json: long: must be at most 3 bytes long, not 6");
}

TEST(DataReaderTest, LongValuesAreShortenedInMessages) {
    json j = std::string(500, 'z');
    const std::string err = failure([&] { DataValue(j, "f.json").integer(0, 1); });
    // The value alone is 500 letters, so a message under 150 bytes cannot hold it whole.
    EXPECT_LT(err.size(), 150u) << err;
    EXPECT_NE(err.find("..."), std::string::npos) << err;
}

TEST(DataReaderTest, NumbersPastADoubleAreRefusedAtParse) {
    // The largest double is about 1.8e308, so 1E400 has no finite value. Nobody reads "title"
    // here: the parse itself must refuse. Only the start of the message is compared.
    const std::string err = failure([] { parseDataText(R"({"title": 1E400})", "f.json"); });
    EXPECT_EQ(err.rfind("f.json: not valid JSON (", 0), 0u) << err;
}

TEST(DataReaderTest, DeepNestingIsRefusedAtParse) {
    EXPECT_NO_THROW(parseDataText(std::string(60, '[') + std::string(60, ']'), "f.json"));
    // The brackets balance, so depth is the only thing wrong with this text.
    const std::string err = failure([] { parseDataText(std::string(100000, '[') + std::string(100000, ']'), "f.json"); });
    EXPECT_EQ(err, "f.json: not valid JSON (nested more than 64 deep)");
}

// The same key twice in one object is refused; the same key in two objects is not.
TEST(DataReaderTest, AKeyGivenTwiceInOneObjectIsRefusedAtParse) {
    EXPECT_NO_THROW(parseDataText(R"({"a": {"price": 1}, "b": {"price": 2}, "c": [{"x": 1}, {"x": 2}]})", "f.json"));
    // The repeats sit at the top, inside an object within a list, and on either side of a nested
    // object. The last needs the outer object's keys to be remembered while the inner one is
    // parsed.
    for (const char* text : {R"({"price": 60, "price": 0})", R"({"w": [{"Shoot": {"fireDano": 8, "fireDano": 9}}]})",
                             R"({"a": {"b": {}}, "a": 1})"}) {
        SCOPED_TRACE(text);
        const std::string err = failure([&] { parseDataText(text, "f.json"); });
        EXPECT_EQ(err.rfind("f.json: the key \"", 0), 0u) << err;
        EXPECT_NE(err.find("twice"), std::string::npos) << err;
    }
}

class DataFileTest : public ::testing::Test {
protected:
    DataFileTest() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("zb_data_reader_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    ~DataFileTest() override {
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(DataFileTest, OnlyRegularFilesAreRead) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir / "ok.json") << "{}";
    std::ofstream(dir / "big.json") << std::string(100, ' ');
    fs::create_directories(dir / "folder.json");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the kind of file must be found out without waiting on it.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    fs::create_symlink(dir / "ok.json", dir / "link.json");

    EXPECT_EQ(readDataFile((dir / "ok.json").string()), "{}");
    EXPECT_EQ(readDataFile((dir / "link.json").string()), "{}") << "a link to a file reads the file";
    const std::string p = dir.string();
    EXPECT_EQ(failure([&] { readDataFile(p + "/absent.json"); }), p + "/absent.json: no such file");
    EXPECT_EQ(failure([&] { readDataFile(p + "/folder.json"); }), p + "/folder.json: is a folder, not a file");
    EXPECT_EQ(failure([&] { readDataFile(p + "/pipe.json"); }), p + "/pipe.json: is not a regular file");
    EXPECT_EQ(failure([&] { readDataFile(p + "/big.json", 10); }),
              p + "/big.json: is too large (100 bytes; at most 10)");
}

}  // namespace
}  // namespace engine
