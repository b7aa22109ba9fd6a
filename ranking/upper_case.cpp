// SPDX-License-Identifier: MIT
#include <cstdint>

#include "engine/text.h"
#include "ranking/lb_types.h"

namespace ranking {

std::string upperCase(std::string_view text) { return engine::text::upperCase(text); }

std::string shownName(std::string_view name, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        std::size_t n = engine::text::decode(name, i, cp);
        if (n == 0) {
            // A broken byte stands for one character the font shows as it can.
            n = 1;
            cp = 0xFFFD;
        }
        const bool control = engine::text::isControl(cp) || cp == 0x2028 || cp == 0x2029;
        if (!control) {
            if (characters == maxCharacters) {
                out += "…";
                break;
            }
            if (cp == 0xFFFD && n == 1) engine::text::append(out, cp);
            else out.append(name.substr(i, n));
            ++characters;
        }
        i += n;
    }
    return out;
}

std::string logText(std::string_view text, std::size_t maxBytes) {
    const bool cut = text.size() > maxBytes;
    if (cut) {
        // With maxBytes 4, "abcé" has 5 bytes and text[4] is the second half of é, so the cut
        // moves back to 3 and gives "abc...". The dots come on top of maxBytes.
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
