// SPDX-License-Identifier: MIT
#include "engine/log.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace engine {

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "error";
}

void Log::write(LogLevel level, std::string_view text) {
    history_.push_back({level, std::string(text)});
    while (history_.size() > kHistoryCapacity) history_.pop_front();

    if (echo_) {
        // Built first and written in one call so lines from two logs never interleave.
        std::string line;
        line.reserve(text.size() + 12);
        line += '[';
        line += logLevelName(level);
        line += "] ";
        line += text;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

    // A sink may add or remove sinks (itself included) or write to the log again, so the
    // entries are walked by index up to the count seen now and erased only afterwards.
    struct DepthGuard {
        Log& log;
        explicit DepthGuard(Log& l) : log(l) { ++log.writeDepth_; }
        ~DepthGuard() {
            if (--log.writeDepth_ == 0) {
                std::erase_if(log.sinks_, [](const SinkEntry& e) { return e.removed; });
            }
        }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    } guard(*this);

    const std::size_t count = sinks_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (sinks_[i].removed) continue;
        (*sinks_[i].sink)(level, text);
    }
}

int Log::addSink(Sink sink) {
    assert(sink && "Log::addSink needs a callable sink");
    const int id = nextSinkId_++;
    // An empty sink still gets an id so the caller's removeSink pairs up; it is never called.
    sinks_.push_back({id, !sink, std::make_unique<Sink>(std::move(sink))});
    return id;
}

void Log::removeSink(int id) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->id != id) continue;
        if (writeDepth_ > 0) {
            it->removed = true;
        } else {
            sinks_.erase(it);
        }
        return;
    }
}

int Log::countContaining(std::string_view text) const {
    return static_cast<int>(std::count_if(history_.begin(), history_.end(), [text](const LogLine& line) {
        return line.text.find(text) != std::string::npos;
    }));
}

}  // namespace engine
