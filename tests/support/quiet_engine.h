// SPDX-License-Identifier: MIT
#pragma once
// Engines for tests: the log keeps its history for the checks but echoes nothing.

#include "engine/engine.h"

namespace zbtest {

inline engine::EngineOptions quiet() {
    engine::EngineOptions o;
    o.echoLog = false;
    return o;
}

}  // namespace zbtest

using zbtest::quiet;
