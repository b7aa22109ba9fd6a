// SPDX-License-Identifier: MIT
// Any bytes as a scenario script: every line parses, or the first bad one is refused
// with exit code 2 and its line number.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    engine::ScriptResult r = engine::checkScript(in, "fuzz.zbs");
    if (r.exitCode == 0) return 0;
    if (r.exitCode != 2 || r.line < 1 || r.message.rfind("fuzz.zbs:" + std::to_string(r.line) + ": ", 0) != 0)
        __builtin_trap();
    return 0;
}
