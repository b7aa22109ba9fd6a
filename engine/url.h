// SPDX-License-Identifier: MIT
#pragma once
// URL text: encoding a value as one path segment, a query value or a form field, decoding
// it back, and the redacted form of a URL, the only one that may ever be logged. Shared
// by the game's HTTP clients and the ranking service.

#include <string>
#include <string_view>

namespace engine {

// Percent-encodes everything but letters, digits and "-_~" (so "." too: a segment "..",
// left as it is, would climb a level once a server or client tidied the path). The
// result is a single path segment or a query value, whatever the text holds.
std::string encodeUriComponent(std::string_view text);
// application/x-www-form-urlencoded: as above, with a space as "+".
std::string formEncode(std::string_view text);
// Undoes encodeUriComponent (and "+" as a space when `plusIsSpace`). False, and `out`
// untouched, on a broken escape.
bool percentDecode(std::string_view text, std::string& out, bool plusIsSpace = false);

// The URL with the value of every query parameter that may carry a secret ("auth",
// "api_key", "key", "secret", "token"..., in any case or percent-encoding, and any whose
// name does not decode) replaced by "***", and any user info dropped: the only form in
// which a URL may be logged.
std::string redactUrl(std::string_view url);

}  // namespace engine
