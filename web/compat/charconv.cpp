// SPDX-License-Identifier: MIT
// The floating-point conversions of <charconv> (web/include/charconv), on top of the C
// library's printf and strtod, which take and give the same texts in the "C" locale
// the game never leaves.

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Floats go through strtof directly, because reading a double and then narrowing it would round
// twice and could land on a neighbouring float.
template <class T>
T readBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

template <class T>
std::to_chars_result shortest(char* first, char* last, T value) {
    // 9 and 17 significant digits are enough to bring back any float or double exactly, so the
    // last try cannot miss.
    constexpr int most = sizeof(T) == sizeof(float) ? 9 : 17;
    char text[64];
    int length = 0;
    for (int digits = 1; digits <= most; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::isnan(value) || readBack<T>(text) == value) break;
    }
    // The length is checked before the copy, so a buffer that is too short is left untouched. No
    // terminating zero is written on success.
    if (length < 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest number at the front of [first, last) in the given form;
// 0 when there is none.
std::size_t numberLength(const char* first, const char* last, std::chars_format format) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    auto word = [&](const char* w) {
        std::size_t n = std::strlen(w);
        if (static_cast<std::size_t>(last - p) < n) return false;
        // Setting bit 0x20 lowers ASCII letters, so the words passed in must be lower case.
        for (std::size_t i = 0; i < n; ++i)
            if ((p[i] | 0x20) != w[i]) return false;
        p += n;
        return true;
    };
    // The longer word comes first; otherwise "infinity" would end after "inf".
    if (word("infinity") || word("inf") || word("nan")) return static_cast<std::size_t>(p - first);
    std::size_t digits = 0;
    while (p != last && digit(*p)) ++p, ++digits;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && digit(*p)) ++p, ++digits;
    }
    if (digits == 0) return 0;
    const char* mantissaEnd = p;
    bool exponent = false;
    if (p != last && (*p == 'e' || *p == 'E') && format != std::chars_format::fixed) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        // An exponent counts only with a digit in it: "1e+" gives length 1, leaving "e+" unread.
        if (q != last && digit(*q)) {
            while (q != last && digit(*q)) ++q;
            p = q;
            exponent = true;
        }
    }
    if (format == std::chars_format::scientific && !exponent) return 0;
    return static_cast<std::size_t>((exponent ? p : mantissaEnd) - first);
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value, std::chars_format format) {
    if (format == std::chars_format::hex) return {first, std::errc::invalid_argument};
    std::size_t n = numberLength(first, last, format);
    if (n == 0) return {first, std::errc::invalid_argument};
    // The copy ends the text where the number ends. Given "0x10" directly, strtod would read
    // hexadecimal; here it sees only "0".
    std::string text(first, n);
    // The C library does not clear errno on success, so an old ERANGE would look like a failure of
    // this call.
    errno = 0;
    T read = readBack<T>(text.c_str());
    if (errno == ERANGE) return {first + n, std::errc::result_out_of_range};
    value = read;
    return {first + n, std::errc()};
}

}  // namespace

// The definitions must sit in libc++'s own inline namespace to match the header's declarations at
// link time.
_LIBCPP_BEGIN_NAMESPACE_STD

to_chars_result to_chars(char* first, char* last, float value) { return shortest(first, last, value); }
to_chars_result to_chars(char* first, char* last, double value) { return shortest(first, last, value); }

from_chars_result from_chars(const char* first, const char* last, float& value, chars_format format) {
    return parse(first, last, value, format);
}
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
    return parse(first, last, value, format);
}

_LIBCPP_END_NAMESPACE_STD
