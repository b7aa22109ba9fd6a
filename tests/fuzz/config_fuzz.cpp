// SPDX-License-Identifier: MIT
// Any bytes as the config file: a one-line refusal that leaves the config as it was, or
// values each of which its key's kind accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    app::Config config;
    config.shareStoreLink = "https://before";
    const std::string err = app::parseConfig(text, "fuzz.json", config);
    if (!err.empty()) {
        if (config.shareStoreLink != "https://before") __builtin_trap();
        if (err.find('\n') != std::string::npos || err.rfind("fuzz.json: ", 0) != 0) __builtin_trap();
        return 0;
    }
    for (const app::ConfigKey& key : app::configKeys())
        if (!app::checkConfigValue(key, config.*(key.member)).empty()) __builtin_trap();
    return 0;
}
