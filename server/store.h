// SPDX-License-Identifier: MIT
#pragma once
// The ranking service's storage, in one SQLite file.
//
// The tree of nodes is kept as its leaves: one row per string, number or boolean, keyed
// by its full path ("ranking/Scene01/-Nf3.../name"). A read gathers the rows at and below
// a path and builds the JSON of that node; a push writes the leaves of a value under a
// new key in one transaction. Null and empty objects store nothing, as a node with
// nothing below it does not exist. Leaderboard entries have a table of their own.
//
// Every write is a transaction; the journal is a write-ahead log with full syncs, so a
// write that was answered is on disk and a kill at any instant leaves the last
// committed state. Only parameterised statements reach the database. Safe to call
// from several threads (one connection behind a mutex).

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/push_key.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& what, bool damaged = false) : std::runtime_error(what), damaged_(damaged) {}
    // The file is there and can be read, but is not a whole database (not one at all,
    // or one whose pages do not hold together): worth keeping aside, never writing over.
    bool damaged() const { return damaged_; }

private:
    bool damaged_;
};

// 1 to maxBytes bytes of UTF-8 text without control characters.
bool validText(std::string_view text, std::size_t maxBytes);
// A key of the tree: 1 to 768 bytes of UTF-8 without control characters and without
// . $ # [ ] or /.
bool validKey(std::string_view key);
// Why a value cannot be stored (a bad key, too deep), empty when it can.
std::string checkValue(const nlohmann::json& value, std::size_t depth);

// A ranking record: exactly {"name": 1 to 16 characters without control characters,
// "score": a whole number from 0 to 2^31 - 1}, nothing more. The longest name is what
// the game's name field takes and a ranking row shows.
inline constexpr std::size_t kMaxNameCharacters = 16;
struct RankingRecord {
    std::string name;
    int score = 0;
};
// nullopt, with `why` saying what is wrong, for anything else.
std::optional<RankingRecord> readRankingRecord(const nlohmann::json& value, std::string& why);
// A user or player name: 1 to 16 characters of UTF-8 without control characters.
bool validName(std::string_view name);

inline constexpr std::size_t kMaxDepth = 32;  // path segments plus nesting of the value

struct LeaderboardEntry {
    int score = 0;
    std::string name;
};

enum class RenameOutcome { Renamed, UserNotFound, NameTaken };

enum class PutOutcome {
    Stored,        // a new record
    AlreadyThere,  // the very same record was stored before (a retry)
    Taken,         // the key holds another record: records are written once
    NotNow,        // the key is free, and the caller's check said no new record now
};

class Store {
public:
    // Opens (or makes) the file, and checks that it holds together; ":memory:" keeps
    // everything in memory. Throws StoreError.
    explicit Store(const std::string& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The node at `path` (each segment a valid key), members in key order; null when
    // nothing is stored there.
    nlohmann::ordered_json get(const std::vector<std::string>& path);
    // Stores `value` as a new child of `path` under a fresh push key, which it returns.
    // The value must pass checkValue at the depth of path + 1.
    std::string push(const std::vector<std::string>& path, const nlohmann::json& value);

    // The record ranking/<map>/<key>, in one transaction: written if the key holds
    // nothing, left as it is if it holds the same record; then only the best `keep`
    // records of the map stay (highest score first, the earlier key first among equal
    // scores), so a map's node never grows past what the game reads. `map` and `key`
    // must be valid keys.
    // `mayAdd`, when given, is asked (inside the transaction) before a new record is
    // written, never for a record already there: a retry is not held to a quota.
    PutOutcome putRecord(const std::string& map, const std::string& key, const RankingRecord& record,
                         std::size_t keep, const std::function<bool()>& mayAdd = {});
    // The same under a key made here, which it returns.
    std::string pushRecord(const std::string& map, const RankingRecord& record, std::size_t keep);
    // Every map of the ranking down to its best `keep` (a node grown before there was a
    // cap). Returns the records removed.
    std::size_t trimRankings(std::size_t keep);

    // Keeps the best `keep` scores of the board afterwards (as trimRankings does).
    void storeScore(int board, std::string_view user, int score, std::size_t keep = SIZE_MAX);
    // Best first; equal scores in the order they were stored. At most `limit`.
    std::vector<LeaderboardEntry> scores(int board, std::size_t limit);
    RenameOutcome rename(int board, std::string_view oldName, std::string_view newName);

private:
    class Statement;
    void exec(const char* sql);
    void begin();
    void commit();
    void rollback() noexcept;
    std::size_t trimMap(const std::string& map, std::size_t keep);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    engine::PushKeys keys_;
};

}  // namespace server
