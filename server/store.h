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
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/push_key.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 1 to maxBytes bytes of UTF-8 text without control characters.
bool validText(std::string_view text, std::size_t maxBytes);
// A key of the tree: 1 to 768 bytes of UTF-8 without control characters and without
// . $ # [ ] or /.
bool validKey(std::string_view key);
// Why a value cannot be stored (a bad key, too deep), empty when it can.
std::string checkValue(const nlohmann::json& value, std::size_t depth);

inline constexpr std::size_t kMaxDepth = 32;  // path segments plus nesting of the value

struct LeaderboardEntry {
    int score = 0;
    std::string name;
};

enum class RenameOutcome { Renamed, UserNotFound, NameTaken };

class Store {
public:
    // Opens (or makes) the file; ":memory:" keeps everything in memory. Throws StoreError.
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

    void storeScore(int board, std::string_view user, int score);
    // Best first; equal scores in the order they were stored. At most `limit`.
    std::vector<LeaderboardEntry> scores(int board, std::size_t limit);
    RenameOutcome rename(int board, std::string_view oldName, std::string_view newName);

private:
    class Statement;
    void exec(const char* sql);
    void begin();
    void commit();
    void rollback() noexcept;

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    PushKeys keys_;
};

}  // namespace server
