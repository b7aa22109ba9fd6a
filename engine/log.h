// SPDX-License-Identifier: MIT
#pragma once
// The one log of the game: every warning about bad data, a missing file or a failed
// request lands here. Each line is kept in a bounded history (tests and the debug overlay
// read it), echoed to stderr unless turned off, and handed to any number of sinks.
// Main thread only: workers hand their messages to the main thread, which logs them.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// "info", "warning", "error": the tag printed in front of echoed lines.
std::string_view logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static constexpr std::size_t kHistoryCapacity = 4096;

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    // Sinks run in the order they were added. One added while a line is being written
    // first hears the next line; one removed while a line is being written (even by
    // itself) is not called again, not even for the rest of that line.
    int addSink(Sink sink);
    void removeSink(int id);

    void setEcho(bool on) { echo_ = on; }

    // The latest kHistoryCapacity lines, oldest first.
    const std::deque<LogLine>& history() const { return history_; }
    int countContaining(std::string_view text) const;
    void clearHistory() { history_.clear(); }

private:
    struct SinkEntry {
        int id;
        bool removed;
        // On the heap so adding a sink while another runs never moves the running closure.
        std::unique_ptr<Sink> sink;
    };

    std::deque<LogLine> history_;
    std::vector<SinkEntry> sinks_;
    int nextSinkId_ = 1;
    // Removed entries are only erased once no write is running, so indices stay put.
    int writeDepth_ = 0;
    bool echo_ = true;
};

}  // namespace engine
