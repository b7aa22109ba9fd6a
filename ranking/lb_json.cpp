// SPDX-License-Identifier: MIT
// The only translation unit of the ranking that includes the JSON library.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "ranking/lb_types.h"

namespace ranking {

using nlohmann::ordered_json;

namespace {

// Turns ranking JSON into records and back. Each reader parses the text, checks the shape of the
// document and then takes it field by field. A document of the wrong shape gives no result at all,
// while a bad entry is skipped and a bad name or score in an entry falls back to a default. The
// writers replace broken UTF-8 instead of throwing.
std::optional<ordered_json> parse(std::string_view text) {
    // The nullptr means no callback and the false turns exceptions off, so malformed text comes
    // back as a discarded value.
    ordered_json j = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// A whole number that fits 32 bits, else nothing.
std::optional<int> whole(const ordered_json& v) {
    // The library counts unsigned numbers as integers too, and parses 5 as unsigned and -5 as
    // signed; the second test leaves only the signed ones here.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        std::int64_t i = v.get<std::int64_t>();
        if (i >= INT32_MIN && i <= INT32_MAX) return static_cast<int>(i);
    } else if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        // Compared as 64 bits before the cast, so 3000000000 is refused rather than wrapped.
        if (u <= static_cast<std::uint64_t>(INT32_MAX)) return static_cast<int>(u);
    } else if (v.is_number_float()) {
        double d = v.get<double>();
        // The range is checked before the cast, which is undefined for a double that does not fit.
        // 12.0 and 1e3 pass as 12 and 1000; 12.5 does not.
        if (std::isfinite(d) && d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX) return static_cast<int>(d);
    }
    return std::nullopt;
}

template <class T>
T readRecord(const ordered_json& o) {
    T r;
    if (auto it = o.find("name"); it != o.end() && it->is_string()) r.name = it->get<std::string>();
    // A score that is present but not a whole 32-bit number, such as "12" in quotes, becomes 0; a
    // missing one keeps the default of T.
    if (auto it = o.find("score"); it != o.end()) r.score = whole(*it).value_or(0);
    return r;
}

}  // namespace

std::optional<std::vector<User>> readScoreRecords(std::string_view text) {
    auto j = parse(text);
    if (!j || !(j->is_object() || j->is_null())) return std::nullopt;
    std::vector<User> out;
    // A null document is a readable node without records, so the caller gets an empty list and not
    // a failure.
    if (j->is_null()) return out;
    // Keys are dropped and document order is kept, which the ranking's stable sort relies on for
    // equal scores. {"a": {"name": "X", "score": 5}, "b": 7} gives one User.
    for (auto& [key, value] : j->items())
        if (value.is_object()) out.push_back(readRecord<User>(value));
    return out;
}

std::string scoreRecordText(std::string_view name, int score) {
    // dump() escapes quotation marks, reverse solidi and control characters; text
    // that is not UTF-8 has its broken bytes replaced rather than failing the push.
    return "{\"name\": " +
           ordered_json(std::string(name)).dump(-1, ' ', false, ordered_json::error_handler_t::replace) +
           ", \"score\": " + std::to_string(score) + "}";
}

std::string leaderboardResultText(const LeaderboardResult& result) {
    ordered_json list = ordered_json::array();
    for (auto& e : result.ranking) list.push_back({{"score", e.score}, {"name", e.name}});
    // The inner braces hold a string and a value, which the library reads as a key with its value,
    // so the text is an object with the one key "ranking".
    return ordered_json{{"ranking", std::move(list)}}.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<LeaderboardResult> readLeaderboardResult(std::string_view text) {
    auto j = parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find("ranking");
    if (it == j->end() || !it->is_array()) return std::nullopt;
    LeaderboardResult r;
    for (auto& e : *it)
        if (e.is_object()) r.ranking.push_back(readRecord<LB_Entry>(e));
    return r;
}

std::optional<RequestStatus> readRequestStatus(std::string_view text) {
    auto j = parse(text);
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find("status");
    if (it == j->end() || !it->is_object()) return std::nullopt;
    auto code = it->find("code");
    if (code == it->end()) return std::nullopt;
    auto c = whole(*code);
    // The code is required and must be whole, while msg is optional: {"status": {"code": 3, "msg":
    // 5}} gives code 3 and leaves msg at its default.
    if (!c) return std::nullopt;
    RequestStatus s;
    s.status.code = *c;
    if (auto msg = it->find("msg"); msg != it->end() && msg->is_string()) s.status.msg = msg->get<std::string>();
    return s;
}

}  // namespace ranking
