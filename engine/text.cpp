// SPDX-License-Identifier: MIT
#include "engine/text.h"

#include <utf8proc.h>

namespace engine::text {

// Reads, writes and upper-cases UTF-8 through utf8proc. upperCase walks its input with decode,
// maps each code point it gets and writes the result back with append. A byte that decode refuses
// is copied unchanged.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
    if (i >= s.size()) return 0;
    utf8proc_int32_t value = -1;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i);
    const utf8proc_ssize_t n = utf8proc_iterate(at, static_cast<utf8proc_ssize_t>(s.size() - i), &value);
    if (n <= 0 || value < 0) return 0;
    cp = static_cast<char32_t>(value);
    return static_cast<std::size_t>(n);
}

void append(std::string& out, char32_t cp) {
    const auto value = static_cast<utf8proc_int32_t>(cp);
    if (!utf8proc_codepoint_valid(value)) return;
    utf8proc_uint8_t bytes[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

std::string upperCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = decode(s, i, cp);
        if (n == 0) {
            // A length of 0 gives no distance to move, so the walk steps one byte itself; without
            // that step it would stay on the broken byte forever.
            out += s[i++];
            continue;
        }
        // Deliberate: utf8proc gives U+1E9E for "ß", which Unicode's simple mapping (and the
        // names already stored) do not.
        const char32_t upper =
            cp == U'ß' ? cp : static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
        // The capital may take fewer bytes than the letter: "ı" has two and its capital "I" one.
        append(out, upper);
        i += n;
    }
    return out;
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace engine::text
