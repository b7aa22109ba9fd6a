// SPDX-License-Identifier: MIT
// Any bytes as the settings file: refused as a whole (it is kept aside), or read into
// values that write out and read back unchanged, with nothing dropped on the way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::SettingsText first = engine::parseSettings(text);
    if (!first.fault.empty()) return 0;
    engine::SettingsText again = engine::parseSettings(engine::formatSettings(first.values));
    if (!again.fault.empty() || !again.skipped.empty() || again.values != first.values) __builtin_trap();
    return 0;
}
