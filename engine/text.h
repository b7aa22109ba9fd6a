// SPDX-License-Identifier: MIT
#pragma once
// One reading of UTF-8 for the game and the ranking server, and the upper-casing of
// names, both from utf8proc: what is well-formed text, where a character starts and
// ends, and the capital of every letter that has one.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::text {

// The code point at s[i] and the bytes it takes; 0 when the bytes there are no
// well-formed UTF-8 (a stray continuation, a sequence cut short, an overlong form, a
// surrogate, a value past U+10FFFF).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp);
// Appends `cp` as UTF-8 (nothing for a value that is no code point).
void append(std::string& out, char32_t cp);
// Every letter as its capital, by Unicode's simple mapping: one character for one, so a
// name keeps its length, and "ß" stays "ß" (it has no one-character capital there);
// bytes that are no UTF-8 are kept as they are.
std::string upperCase(std::string_view s);
// Whether `cp` is a control character (C0, DEL, C1).
bool isControl(char32_t cp);

}  // namespace engine::text
