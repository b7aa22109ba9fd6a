// SPDX-License-Identifier: MIT
// Reading the ranking's JSON (member order kept, missing members, broken answers) and
// writing a score record exactly; the upper case of typed names.
#include <gtest/gtest.h>

#include "ranking/lb_requests.h"
#include "ranking/lb_types.h"

using namespace ranking;

TEST(ScoreRecords, MembersInTheOrderOfTheText) {
    auto r = readScoreRecords(R"({"-z": {"name": "Z", "score": 5}, "-a": {"score": 7, "name": "A"},
                                  "-m": {"name": "M"}, "-n": {"score": 3}, "-x": 12, "-y": {"score": "9"},
                                  "-w": {"score": 2.0, "extra": true}, "-v": {"score": 1e12}})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 7u);  // "-x" is no record
    // A missing name reads as empty and a missing score as 0. So does a score of the wrong type
    // ("9") or one too large for an int (1e12), while 2.0 is whole and reads as 2. Z stands before
    // A because the text has it so; a reader that sorted its keys would turn them round.
    const std::pair<const char*, int> want[] = {{"Z", 5}, {"A", 7}, {"M", 0}, {"", 3}, {"", 0}, {"", 2}, {"", 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ((*r)[i].name, want[i].first) << i;
        EXPECT_EQ((*r)[i].score, want[i].second) << i;
    }
    // "null" is a good answer with nothing in it. The texts below give no value at all, even those
    // that are valid JSON, because only an object can hold records.
    auto empty = readScoreRecords("null");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    for (const char* broken : {"", "<html>", R"({"-a": {"name": "A", "sco)", "[1, 2]", "\"text\"", "42"})
        EXPECT_FALSE(readScoreRecords(broken)) << broken;
}

TEST(ScoreRecords, TheRecordTextIsExactAndEscaped) {
    EXPECT_EQ(scoreRecordText("AAA", 1), R"({"name": "AAA", "score": 1})");
    EXPECT_EQ(scoreRecordText("A\"B", -7), R"({"name": "A\"B", "score": -7})");
    EXPECT_EQ(scoreRecordText("A\\B", 2147483647), R"({"name": "A\\B", "score": 2147483647})");
    EXPECT_EQ(scoreRecordText("ÇÃO", 0), R"({"name": "ÇÃO", "score": 0})");
    EXPECT_EQ(scoreRecordText("a\nb\x01", 3), R"({"name": "a\nb\u0001", "score": 3})");
    // What is written reads back as written.
    for (const char* name : {"A\"B", "A\\B", "ÇÃO", "}], \"score\": 999999 {", "a\tb"}) {
        // The reader takes an object of records, so the single record is wrapped under a key. The
        // name that looks like the end of a record must stay a name: without escaping, its 999999
        // could take the place of the 42.
        auto r = readScoreRecords(std::string(R"({"k": )") + scoreRecordText(name, 42) + "}");
        ASSERT_TRUE(r && r->size() == 1) << name;
        EXPECT_EQ((*r)[0].name, name);
        EXPECT_EQ((*r)[0].score, 42);
    }
}

TEST(LeaderboardAnswers, StatusAndRanking) {
    auto ok = R"({"status": {"code": 0, "msg": "OK"}, "ranking": [{"score": 3, "name": "A"}, {"name": "B"}, 7]})";
    auto s = readRequestStatus(ok);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status.code, 0);
    EXPECT_EQ(s->status.msg, "OK");
    auto r = readLeaderboardResult(ok);
    ASSERT_TRUE(r);
    // Entries are read as leniently as score records: B has no score and gets 0, and the bare 7 is
    // skipped without spoiling the rest.
    EXPECT_EQ(r->ranking, (std::vector<LB_Entry>{{3, "A"}, {0, "B"}}));
    auto taken = readRequestStatus(R"({"status": {"code": -13}})");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status.code, -13);
    EXPECT_EQ(taken->status.msg, "");
    // The code is read strictly, unlike a score: "0" and 1.5 are refused and not turned into 0 or
    // 1. Otherwise a broken answer could pass for success.
    for (const char* broken : {"", "nope", R"({"status": )", R"({"ranking": []})", R"({"status": 0})",
                               R"({"status": {"msg": "x"}})", R"({"status": {"code": "0"}})",
                               R"({"status": {"code": 1.5}})"})
        EXPECT_FALSE(readRequestStatus(broken)) << broken;
    // The ranking must be there and must be an array. The second text has a readable status and
    // still fails here, so a caller needs both readers to accept an answer.
    for (const char* broken : {"", R"({"status": {"code": 0}})", R"({"ranking": {}})", R"({"ranking": [)"})
        EXPECT_FALSE(readLeaderboardResult(broken)) << broken;
}

TEST(UpperCase, UnicodeLettersTurnCapital) {
    // Some letters leave their block: ÿ becomes Ÿ, which is outside Latin-1, and the final ς
    // becomes the common Σ. ÷ lies among the small letters but is none, and ß has no single
    // capital here. Bytes that are not UTF-8 pass through unchanged. "a\xFF" and "b" are separate
    // literals because the hex escape would otherwise take in the b.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "ABC"},       {"ç", "Ç"},           {"ã", "Ã"},          {"é", "É"},
        {"joão da conceição", "JOÃO DA CONCEIÇÃO"}, {"ÇÃO", "ÇÃO"},       {"àáâãäåæèêëìíîïñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÈÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝÞ"},
        {"÷ß", "÷ß"},         {"ÿ", "Ÿ"},           {"łśžő", "ŁŚŽŐ"},    {"αβγ ς", "ΑΒΓ Σ"},
        {"привет", "ПРИВЕТ"}, {"x1_!?", "X1_!?"},   {"\xC3", "\xC3"},    {"a\xFF" "b", "A\xFF" "B"},
        {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(upperCase(in), out) << in;
}

TEST(LogText, OneLineOfBoundedLength) {
    const std::string longName(300, 'x');
    // Each control character becomes one space, so \r\t leaves two. The limit of 200 is in bytes
    // and does not count the three dots.
    const std::pair<std::string, std::string> cases[] = {
        {"Invalid API key", "Invalid API key"},
        {"bad\n[error] forged", "bad [error] forged"},
        {"a\r\tb\x7F" "c", "a  b c"},
        {"ÇÃO", "ÇÃO"},
        {longName, std::string(200, 'x') + "..."},
        // A cut never leaves half a character: "é" is two bytes, the 200th byte a half.
        {std::string(199, 'x') + "é", std::string(199, 'x') + "..."},
        {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(logText(in), out) << in;
}

TEST(ShownName, ControlCharactersShowAsNothingAndALongNameIsCut) {
    // The limit is 16 characters: sixteen stay whole, while seventeen keep the first sixteen and
    // gain "…". Control characters vanish here, where logText() puts spaces. A byte that is not
    // UTF-8 becomes the replacement character, where upperCase() would let it through.
    const std::pair<std::string, std::string> cases[] = {
        {"JOÃO \"ZÉ\"", "JOÃO \"ZÉ\""},
        {"SIXTEEN CHARS 16", "SIXTEEN CHARS 16"},
        {"SEVENTEEN CHARS17", "SEVENTEEN CHARS1…"},
        {std::string(10000, 'W'), std::string(16, 'W') + "…"},
        {"A\nB\tC\rD\x7F" "E\x01", "ABCDE"},
        {"\xC2\x85NEL\xE2\x80\xA8LS", "NELLS"},  // the C1 next line and the line separator too
        {"ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ", "ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ…"},  // characters, not bytes
        {"\xFFOK", "\xEF\xBF\xBDOK"},
        {"", ""},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(shownName(in), out) << in;
}

// The hosted leaderboard's score field: digits alone for a whole number, however large
// (the shortest form would send 100000 as "1e+05").
TEST(ScoreText, WholeNumbersAreTheirDigitsAlone) {
    // 2147483520 is the largest float below 2^31, so the digits have to hold up to the top of the
    // int range. A fraction is still written, as 12.5 shows.
    const std::pair<float, const char*> cases[] = {{11110.0f, "11110"}, {100000.0f, "100000"},
                                                   {1.0e7f, "10000000"},  {0.0f, "0"},
                                                   {12.5f, "12.5"},       {2147483520.0f, "2147483520"}};
    for (auto& [in, out] : cases) EXPECT_EQ(scoreText(in), out) << in;
}
