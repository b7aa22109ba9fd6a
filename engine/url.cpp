// SPDX-License-Identifier: MIT
#include "engine/url.h"

#include <array>

namespace engine {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '~';
}

constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                       '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

std::string encode(std::string_view text, bool spaceAsPlus) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else if (spaceAsPlus && c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whatever case it is written in, and with any white space around it: a server that
// reads parameters loosely would still take "AUTH" or " auth" for the secret.
bool secretParameter(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view s : {"auth", "api_key", "apikey", "key", "secret", "token", "password", "access_token"})
        if (lower == s) return true;
    return false;
}

}  // namespace

std::string encodeUriComponent(std::string_view text) { return encode(text, false); }

std::string formEncode(std::string_view text) { return encode(text, true); }

bool percentDecode(std::string_view text, std::string& out, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            decoded += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    out = std::move(decoded);
    return true;
}

namespace {

void redactParameters(std::string_view query, std::string& out) {
    bool first = true;
    while (true) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!first) out += '&';
        first = false;
        std::size_t eq = pair.find('=');
        // Decoded as a server would ("%61uth" is "auth"), and a name that does not decode
        // is masked: nothing says a server will not take it.
        std::string name;
        const bool decoded = percentDecode(pair.substr(0, eq), name, true);
        if (eq != std::string_view::npos && (!decoded || secretParameter(name))) {
            out.append(pair.substr(0, eq + 1));
            out += "***";
        } else {
            out.append(pair);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

}  // namespace

std::string redactUrl(std::string_view url) {
    std::string out;
    // User info ("scheme://user:password@host") is dropped whole.
    std::size_t schemeEnd = url.find("://");
    std::size_t hostStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    std::size_t authorityEnd = url.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string_view::npos) authorityEnd = url.size();
    std::size_t at = url.substr(0, authorityEnd).rfind('@');
    if (at != std::string_view::npos && at >= hostStart) {
        out.append(url.substr(0, hostStart));
        url.remove_prefix(at + 1);
    }
    // The path as it is; the query and a fragment (never sent by a browser, but a
    // client may) as lists of parameters.
    const std::size_t cut = url.find_first_of("?#");
    out.append(url.substr(0, cut));
    if (cut == std::string_view::npos) return out;
    std::string_view rest = url.substr(cut);
    while (!rest.empty()) {
        out += rest.front();  // the "?" or the "#"
        rest.remove_prefix(1);
        const std::size_t hash = rest.find('#');
        redactParameters(rest.substr(0, hash), out);
        rest = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
    }
    return out;
}

}  // namespace engine
