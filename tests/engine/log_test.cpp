// SPDX-License-Identifier: MIT
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Heard = std::vector<std::pair<LogLevel, std::string>>;

// Quiet by default so the test output only shows what a test asks for.
class LogTest : public ::testing::Test {
protected:
    LogTest() { log.setEcho(false); }
    Log log;
};

// One row ties a level to the shortcut that should write it and to the exact text expected on
// stderr. The shortcut is a pointer to member, so a single loop can call all three on whichever
// log it likes.
struct LevelCase {
    LogLevel level;
    void (Log::*shortcut)(std::string_view);
    const char* echoed;
};

const LevelCase kLevels[] = {
    {LogLevel::Info, &Log::info, "[info] torre construída\n"},
    {LogLevel::Warning, &Log::warning, "[warning] torre construída\n"},
    {LogLevel::Error, &Log::error, "[error] torre construída\n"},
};

TEST(LogEcho, EachLevelGoesToStderrWithItsTag) {
    for (const LevelCase& c : kLevels) {
        SCOPED_TRACE(c.echoed);
        // A new log for each row starts with an empty history, so the size check below can ask for
        // exactly one line. Echo is not touched here: the test relies on a new log echoing by
        // default.
        Log log;
        ::testing::internal::CaptureStderr();
        (log.*c.shortcut)("torre construída");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.echoed);
        // This asserts rather than expects because back() on an empty history would be undefined.
        ASSERT_EQ(log.history().size(), 1u);
        EXPECT_EQ(log.history().back().level, c.level);
        EXPECT_EQ(log.history().back().text, "torre construída");
    }
}

TEST(LogEcho, TurnedOffKeepsStderrQuietButStillRecords) {
    Log log;
    log.setEcho(false);
    ::testing::internal::CaptureStderr();
    log.warning("sem som");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The count is taken from the history, so a line that was never echoed still counts.
    EXPECT_EQ(log.countContaining("sem som"), 1);

    // Turning echo back on must not replay what was silenced: the second capture expects the new
    // line alone, without "sem som".
    log.setEcho(true);
    ::testing::internal::CaptureStderr();
    log.error("de volta");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[error] de volta\n");
}

TEST_F(LogTest, WriteRecordsLevelAndTextInOrder) {
    log.write(LogLevel::Warning, "a");
    log.write(LogLevel::Info, "b");
    log.write(LogLevel::Error, "c");
    ASSERT_EQ(log.history().size(), 3u);
    EXPECT_EQ(log.history()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.history()[0].text, "a");
    EXPECT_EQ(log.history()[1].level, LogLevel::Info);
    EXPECT_EQ(log.history()[1].text, "b");
    EXPECT_EQ(log.history()[2].level, LogLevel::Error);
    EXPECT_EQ(log.history()[2].text, "c");
}

TEST_F(LogTest, HistoryKeepsOnlyTheLatestLines) {
    const int extra = 10;
    const int total = static_cast<int>(Log::kHistoryCapacity) + extra;
    for (int i = 0; i < total; ++i) log.info("line " + std::to_string(i));

    ASSERT_EQ(log.history().size(), Log::kHistoryCapacity);
    EXPECT_EQ(log.history().front().text, "line " + std::to_string(extra));
    EXPECT_EQ(log.history().back().text, "line " + std::to_string(total - 1));
    // Dropped lines no longer count.
    EXPECT_EQ(log.countContaining("line 0"), 0);
    // Counting is by substring, so the highest number is used for an exact count of one: a line
    // that contained it as a prefix would need a higher number still, and none was written.
    EXPECT_EQ(log.countContaining("line " + std::to_string(total - 1)), 1);
}

TEST_F(LogTest, CountContainingMatchesSubstringsAcrossLevels) {
    log.info("settings saved");
    log.warning("could not save settings");
    log.error("ranking offline");
    EXPECT_EQ(log.countContaining("settings"), 2);
    // "save" is found inside "saved" as well as on its own, hence two.
    EXPECT_EQ(log.countContaining("save"), 2);
    EXPECT_EQ(log.countContaining("offline"), 1);
    EXPECT_EQ(log.countContaining("Settings"), 0);  // case matters
    EXPECT_EQ(log.countContaining("absent"), 0);
}

TEST_F(LogTest, ClearHistoryForgetsEverything) {
    log.info("one");
    log.warning("two");
    log.clearHistory();
    EXPECT_TRUE(log.history().empty());
    EXPECT_EQ(log.countContaining("one"), 0);
    log.info("three");
    // One and not three: the cleared lines stay gone, and the log goes on recording after a clear.
    EXPECT_EQ(log.history().size(), 1u);
}

TEST_F(LogTest, SinksHearEveryLineInTheOrderTheyWereAdded) {
    std::vector<std::string> order;
    Heard heard;
    const int first = log.addSink([&](LogLevel level, std::string_view text) {
        order.push_back("first");
        // The text arrives as a view, so it is copied into a string that can still be compared
        // once the write is over.
        heard.emplace_back(level, std::string(text));
    });
    const int second = log.addSink([&](LogLevel, std::string_view) { order.push_back("second"); });
    EXPECT_NE(first, second);

    log.warning("onda 3");
    log.error("falhou");
    // The two names alternate because a line goes to both sinks before the next line is written.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second"}));
    EXPECT_EQ(heard, (Heard{{LogLevel::Warning, "onda 3"}, {LogLevel::Error, "falhou"}}));
}

TEST_F(LogTest, RemovedSinkHearsNothingMore) {
    int calls = 0;
    const int id = log.addSink([&](LogLevel, std::string_view) { ++calls; });
    log.info("a");
    log.removeSink(id);
    log.info("b");
    log.removeSink(id);      // a second remove does nothing
    log.removeSink(id + 100);  // nor does an id never handed out
    log.info("c");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.history().size(), 3u);
}

TEST_F(LogTest, SinkCanRemoveItselfWhileWriting) {
    // The closure owns heap memory and reads it after removing itself, so the sanitizer
    // catches a log that destroys the running sink.
    std::string seen;
    int id = 0;
    // id is captured by reference because addSink returns it only after the closure is made. By
    // the first line it holds the sink's own id.
    id = log.addSink([&, label = std::string(64, 'x')](LogLevel, std::string_view text) {
        log.removeSink(id);
        seen = label.substr(0, 3) + std::string(text);
    });
    int later = 0;
    log.addSink([&](LogLevel, std::string_view) { ++later; });

    log.info("um");
    log.info("dois");
    // A sink still attached for the second line would have left "xxxdois" here. The count of two
    // below shows that the removal did not cost the following sink the line in progress.
    EXPECT_EQ(seen, "xxxum");
    EXPECT_EQ(later, 2);
}

TEST_F(LogTest, SinkRemovedByAnEarlierSinkIsSkippedForTheSameLine) {
    int secondCalls = 0;
    int thirdCalls = 0;
    int second = 0;
    // On "a" this runs before the second sink's turn, so that sink misses even the line already
    // being handed out. On "b" the id is already gone and the removal does nothing.
    log.addSink([&](LogLevel, std::string_view) { log.removeSink(second); });
    second = log.addSink([&](LogLevel, std::string_view) { ++secondCalls; });
    log.addSink([&](LogLevel, std::string_view) { ++thirdCalls; });

    log.info("a");
    log.info("b");
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(thirdCalls, 2);
}

TEST_F(LogTest, SinkAddedWhileWritingHearsFromTheNextLine) {
    // The adding sink captures a single reference, small enough to live inside the
    // std::function itself, and uses it after the add: if the add moved the running
    // closure, the sanitizer reports it.
    struct State {
        Log& log;
        Heard late;
        int adds = 0;
    } state{log, {}, 0};
    log.addSink([&state](LogLevel, std::string_view) {
        // Without this guard another sink would be added at the second line too, and adds would
        // end at 2.
        if (state.adds > 0) return;
        state.log.addSink(
            [&state](LogLevel level, std::string_view text) { state.late.emplace_back(level, std::string(text)); });
        ++state.adds;
    });
    log.info("primeira");
    log.warning("segunda");
    EXPECT_EQ(state.adds, 1);
    EXPECT_EQ(state.late, (Heard{{LogLevel::Warning, "segunda"}}));
}

TEST_F(LogTest, SinkMayWriteAndRemoveDuringANestedLine) {
    // The outer line is still walking the sinks when the inner one finishes; removing a
    // sink must not shift what the outer walk looks at.
    std::vector<std::string> calls;
    int b = 0;
    log.addSink([&](LogLevel, std::string_view text) {
        calls.push_back("A:" + std::string(text));
        // Only the outer line triggers the nested write. "inner" comes back to this same sink, and
        // without the test it would write again without end.
        if (text == "outer") {
            log.removeSink(b);
            log.info("inner");
        }
    });
    b = log.addSink([&](LogLevel, std::string_view text) { calls.push_back("B:" + std::string(text)); });
    log.addSink([&](LogLevel, std::string_view text) { calls.push_back("C:" + std::string(text)); });

    log.info("outer");
    log.info("after");
    // A hears "outer", removes B and writes "inner", which A and C hear in full. Only then does
    // the outer walk go on, past the removed B, to C. That is why "C:inner" comes before
    // "C:outer".
    EXPECT_EQ(calls, (std::vector<std::string>{"A:outer", "A:inner", "C:inner", "C:outer", "A:after", "C:after"}));
    ASSERT_EQ(log.history().size(), 3u);
    // The outer line is first in the history although the inner one finished first, so a line must
    // be recorded before the sinks are called.
    EXPECT_EQ(log.history()[0].text, "outer");
    EXPECT_EQ(log.history()[1].text, "inner");
}

}  // namespace
}  // namespace engine
