// SPDX-License-Identifier: MIT
#include "engine/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace engine::startup {

namespace {
using Clock = std::chrono::steady_clock;
// Both made during static initialisation, before any thread could ask.
const Clock::time_point kBegin = Clock::now();
const bool kTracing = [] {
    const char* v = std::getenv("ZAMBOREL_TRACE_STARTUP");
    return v && *v && *v != '0';
}();
}  // namespace

double seconds() { return std::chrono::duration<double>(Clock::now() - kBegin).count(); }

bool tracing() { return kTracing; }

void mark(std::string_view what) {
    if (!kTracing) return;
    // One write per line, so marks from several threads do not interleave mid-line.
    std::fprintf(stderr, "startup %.4f s: %.*s\n", seconds(), static_cast<int>(what.size()), what.data());
}

}  // namespace engine::startup
