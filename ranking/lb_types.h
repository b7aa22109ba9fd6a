// SPDX-License-Identifier: MIT
#pragma once
// The records of the online ranking: one entry, one ranking document, the status of an
// answer of the hosted leaderboard, and how a rename ended. A missing list (a request
// that brought none) is a null pointer where lists are handed on, never an empty one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ranking {

struct LB_Entry {
    int score = 0;
    std::string name;
    friend bool operator==(const LB_Entry&, const LB_Entry&) = default;
};

struct LeaderboardResult {
    std::vector<LB_Entry> ranking;
};

// One score record of the ranking database, as read.
struct User {
    int score = 0;
    std::string name;
};

struct Status {
    int code = 0;
    std::string msg;
};

struct RequestStatus {
    Status status;
};

// Carries the service's status code; codes without a name pass through as they are.
enum class LB_ChangeUsernameResult : int { OK = 0, USER_NOT_FOUND = -12, USERNAME_ALREADY_TAKEN = -13 };

// ---- JSON ---------------------------------------------------------------------------
// Member order is the text's (the ranking relies on it). Nothing here throws.

// A node of score records: an object whose members map a key to a record, or null (a
// node that holds nothing). A record without "name" gives an empty name, one without a
// whole-number "score" in 32 bits gives 0; members that are not objects are skipped.
// nullopt when the text is not JSON, or is neither an object nor null.
std::optional<std::vector<User>> readScoreRecords(std::string_view text);

// One record as pushed, on one line: {"name": "<name, escaped>", "score": <score>}.
// For AAA and 1 it is the seed entry, character for character.
std::string scoreRecordText(std::string_view name, int score);

// The document as JSON text: {"ranking":[{"score":S,"name":"N"},...]}.
std::string leaderboardResultText(const LeaderboardResult& result);

// {"ranking" : [...]} read into its entries (missing members as in readScoreRecords);
// nullopt when the text is not JSON or "ranking" is not an array.
std::optional<LeaderboardResult> readLeaderboardResult(std::string_view text);

// An answer's "status" member; nullopt when the text is not JSON, has no "status"
// object, or its "code" is not a whole number in 32 bits.
std::optional<RequestStatus> readRequestStatus(std::string_view text);

// Outside text (a service's message, a user name it sent) made fit to stand in one log
// line: control characters become spaces, so no text can end a line and start a
// forged one, and more than `maxBytes` bytes are cut (at a character) and end in "...".
std::string logText(std::string_view text, std::size_t maxBytes = 200);

// A name as a ranking row shows it: control characters (which would break the row or
// show as boxes) left out, and past `maxCharacters` characters (the longest name the
// game lets a player type) cut, ending in "…", so a name from elsewhere cannot run
// over the row nor fill the list.
std::string shownName(std::string_view name, std::size_t maxCharacters = 16);

// Unicode upper case of UTF-8 text, for the letters of the Latin, Greek and Cyrillic
// scripts ("ç" → "Ç", "ã" → "Ã", "é" → "É"); everything else, broken bytes included,
// stays as it is.
std::string upperCase(std::string_view text);

}  // namespace ranking
