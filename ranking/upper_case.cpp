// SPDX-License-Identifier: MIT
#include <cstdint>

#include "engine/text.h"
#include "ranking/lb_types.h"

namespace ranking {

std::string upperCase(std::string_view text) { return engine::text::upperCase(text); }

std::string logText(std::string_view text, std::size_t maxBytes) {
    const bool cut = text.size() > maxBytes;
    if (cut) {
        std::size_t end = maxBytes;
        // Back to the start of a character, so no half of one is left.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
    }
    std::string out(text);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) ch = ' ';
    }
    if (cut) out += "...";
    return out;
}

}  // namespace ranking
