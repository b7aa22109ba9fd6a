// SPDX-License-Identifier: MIT
#pragma once
// How long the program took to reach each moment of its start, for the one who makes
// it start faster. ZAMBOREL_TRACE_STARTUP=1 prints every mark on stderr as
// "startup 0.123 s: what"; otherwise a mark costs a load and a branch. Safe from any
// thread: the painters mark their groups from their own.

#include <string_view>

namespace engine::startup {

// Seconds since the process's static initialisation (before main, after the loader).
double seconds();
// Prints the moment when tracing is on.
void mark(std::string_view what);
bool tracing();

}  // namespace engine::startup
