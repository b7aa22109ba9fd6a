// SPDX-License-Identifier: MIT
#include "engine/stop_signal.h"

#include <csignal>

namespace engine {

namespace {
// Only the handler writes it, and a handler may touch nothing else.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void noteStopSignal(int signal) { g_stopSignal = signal; }
}  // namespace

void catchStopSignals() {
#ifndef __EMSCRIPTEN__
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int stopSignal() { return static_cast<int>(g_stopSignal); }

}  // namespace engine
