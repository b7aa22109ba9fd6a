// SPDX-License-Identifier: MIT
#include "server/store.h"

#include "engine/text.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace server {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- keys -----------------------------------------------------------------------------

bool validText(std::string_view text, std::size_t maxBytes) {
    // The limit is in bytes, and empty text is refused here, so keys and names built on this check
    // have at least one byte.
    if (text.empty() || text.size() > maxBytes) return false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        char32_t cp = 0;
        // The loop moves on by the length of each decoded character. A length of 0 means the bytes
        // do not decode; returning there also keeps the loop from standing still.
        const std::size_t n = engine::text::decode(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Paths are stored as keys joined by "/", so a slash inside a key would read back as two levels.
bool validKey(std::string_view key) {
    return validText(key, 768) && key.find_first_of(".$#[]/") == std::string_view::npos;
}

// Returns the first complaint found, or an empty text when the value is fit to store. The depth is
// tested before going further down, which bounds this recursion and also that of flatten, which
// push runs on the same value afterwards.
std::string checkValue(const json& value, std::size_t depth) {
    if (depth > kMaxDepth) return "the data is nested too deeply";
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (!validKey(key))
                return "invalid key in the data: a key must be 1 to 768 bytes of text without . $ # [ ] / or "
                       "control characters";
            if (std::string e = checkValue(member, depth + 1); !e.empty()) return e;
        }
    } else if (value.is_array()) {
        // Elements need no key check: their keys will be their positions, which are plain digits.
        for (auto& member : value)
            if (std::string e = checkValue(member, depth + 1); !e.empty()) return e;
    }
    return {};
}

bool validName(std::string_view name) {
    // A UTF-8 character takes at most four bytes, so this byte limit cannot turn away a name that
    // is short enough in characters.
    if (!validText(name, kMaxNameCharacters * 4)) return false;
    // Characters, not bytes: "JOÃO" is four. (validText has checked it is UTF-8.)
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted. "JOÃO" is five bytes,
    // 4A 4F C3 83 4F; 83 is passed over, which leaves four.
    for (char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return characters <= kMaxNameCharacters;
}

std::optional<RankingRecord> readRankingRecord(const json& value, std::string& why) {
    why.clear();
    // Two members, with both names present, leave no room for an extra one. This must come before
    // the lookups below, because operator[] on a constant object requires the key to exist.
    if (!value.is_object() || value.size() != 2 || !value.contains("name") || !value.contains("score")) {
        why = "Invalid data: a ranking record is exactly {\"name\": ..., \"score\": ...}";
        return std::nullopt;
    }
    const json& name = value["name"];
    const json& score = value["score"];
    if (!name.is_string() || !validName(name.get_ref<const std::string&>())) {
        why = "Invalid data: \"name\" must be 1 to 16 characters without control characters";
        return std::nullopt;
    }
    // A whole number in JSON's integer form only: 1e3 and 5.0 are not scores.
    bool whole = false;
    std::int64_t n = 0;
    // The parser keeps non-negative integers as unsigned, and is_number_integer is true for those
    // too, so the unsigned case goes first. The limit is compared in 64 bits unsigned before the
    // conversion: 2147483648 is refused here and never becomes a negative number.
    if (score.is_number_unsigned()) {
        whole = score.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
        if (whole) n = static_cast<std::int64_t>(score.get<std::uint64_t>());
    } else if (score.is_number_integer()) {
        n = score.get<std::int64_t>();
        whole = n >= 0 && n <= INT32_MAX;
    }
    if (!whole) {
        why = "Invalid data: \"score\" must be a whole number from 0 to 2147483647";
        return std::nullopt;
    }
    return RankingRecord{name.get<std::string>(), static_cast<int>(n)};
}

// ---- SQLite -------------------------------------------------------------------------

namespace {
// Tells a damaged file from other failures such as a full disk or a lock. The code belongs to the
// latest call on the connection, so ask before making another one.
bool damagedCode(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}
}  // namespace

// Owns one prepared statement and turns SQLite's error codes into StoreError. Parameters count
// from 1 and result columns from 0. A statement must be gone before the connection is closed,
// which is why they are all local variables.
class Store::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as p + "/" may
        // be bound.
        if (sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail();
        return *this;
    }
    Statement& bind(int i, std::int64_t v) {
        if (sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) fail();
        return *this;
    }
    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    // For statements whose rows are not wanted. The reset at the end makes the statement ready for
    // new values, so one INSERT or DELETE can be bound and run again in a loop; SQLite refuses to
    // bind to a statement that is still under way.
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    std::string text(int col) const {
        // The text is asked for before its length, so that the length is that of the UTF-8 form. A
        // NULL column reads as empty text.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    [[noreturn]] void fail() { throw StoreError(std::string("database: ") + sqlite3_errmsg(db_), damagedCode(db_)); }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

Store::Store(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // A failed open can still leave a handle behind, and it has to be closed; closing a null
        // one does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(file + ": cannot open the database: " + why);
    }
    try {
        // A lock held by another connection is waited for up to five seconds before a statement
        // fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        // A write-ahead log with a sync at every commit: an answered write has reached
        // the disk, and a kill or a power cut at any moment leaves the last commit.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        // One row for each leaf of the tree: the full path without a leading slash, and the leaf's
        // JSON text. Inner nodes have no rows. Without a rowid the table itself is ordered by
        // path, so a subtree is one run of neighbouring rows.
        exec("CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID");
        exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
        // AUTOINCREMENT never hands out an id again, even after rows were trimmed, so a lower id
        // means an earlier score. The order among equal scores depends on this.
        exec("CREATE TABLE IF NOT EXISTS scores(id INTEGER PRIMARY KEY AUTOINCREMENT, board INTEGER NOT NULL, "
             "username TEXT NOT NULL, score INTEGER NOT NULL)");
        exec("CREATE INDEX IF NOT EXISTS scores_by_user ON scores(board, username)");
        Statement last(db_, "SELECT value FROM meta WHERE key = 'lastPushMs'");
        // Hands the time of the last push key to the key maker, so that it carries on from there
        // after a restart. A new database has no such row.
        if (last.step()) keys_.notBefore(last.integer(0));
        // A file cut short or written over in part opens as well as a whole one: its
        // pages are looked at once, at the start, before anything is written into it.
        Statement check(db_, "PRAGMA quick_check");
        // A sound file gives the single row "ok"; otherwise the first row describes a problem, and
        // the error is marked as damage.
        if (check.step() && check.text(0) != "ok") throw StoreError("database: it does not hold together", true);
    } catch (const StoreError& e) {
        // The destructor does not run when a constructor throws, so the handle is closed here. The
        // two statements above belong to the try block and are already finalized. The error is
        // thrown again with the file name in front and its damage mark kept.
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(file + ": " + e.what(), e.damaged());
    }
}

Store::~Store() { sqlite3_close(db_); }

void Store::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is SQLite's own allocation: it is copied before it is freed, and freed
        // before the throw.
        std::string why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw StoreError("database: " + why, damagedCode(db_));
    }
}

// IMMEDIATE takes the write lock at the start. putRecord and rename read first and write according
// to what they found, and no other connection can change the rows in between. The caller already
// holds mutex_.
void Store::begin() { exec("BEGIN IMMEDIATE"); }
void Store::commit() { exec("COMMIT"); }
// Runs inside catch blocks, so a failure is dropped to let the first error go on to the caller. It
// can fail harmlessly when SQLite has already rolled back by itself.
void Store::rollback() noexcept {
    char* err = nullptr;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
}

// ---- the tree -------------------------------------------------------------------------

namespace {

// The segments "ranking" and "m1" give "ranking/m1", and no segments give the empty text, which
// stands for the root.
std::string joinPath(const std::vector<std::string>& path) {
    std::string p;
    for (auto& s : path) {
        if (!p.empty()) p += '/';
        p += s;
    }
    return p;
}

// A key that is a whole number (no sign but "-", no leading zeros) in 32 bits.
std::optional<std::int64_t> indexKey(std::string_view k) {
    std::string_view digits = k.substr(k.starts_with('-') ? 1 : 0);
    // Ten digits are enough for 32 bits and cannot overflow the 64-bit value below. "7" and "-5"
    // pass; "007" and "2147483648" stay ordinary text keys, the last one by the range test.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    if (k == "-0") return std::nullopt;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
    if (ec != std::errc() || p != k.data() + k.size() || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
}

// Whole-number keys first, by value; then the rest in byte order (push keys in time order).
struct KeyLess {
    // "2" comes before "10", and both before "a". Each number has only one accepted spelling, so
    // two different keys never compare equal and cannot replace each other in a map.
    bool operator()(const std::string& a, const std::string& b) const {
        auto ia = indexKey(a), ib = indexKey(b);
        if (ia && ib) return *ia < *ib;
        if (ia || ib) return ia.has_value();
        return a < b;
    }
};

// One level of the tree that get builds from rows. A value in leaf wins over children when the
// node is turned into JSON.
struct Node {
    std::optional<ordered_json> leaf;
    std::map<std::string, std::unique_ptr<Node>, KeyLess> children;
};

ordered_json toJson(const Node& n) {
    if (n.leaf) return *n.leaf;
    // Children keyed 0..n-1 were an array when written: they read as one again.
    bool array = !n.children.empty();
    std::int64_t expect = 0;
    for (auto& [key, child] : n.children) {
        auto i = indexKey(key);
        // The children come in the order of KeyLess, so one pass is enough. Keys 0, 1, 2 make an
        // array; keys 0 and 2, which is what [5, null, 7] leaves in the table, stop at the second
        // and read as an object.
        if (!i || *i != expect++) {
            array = false;
            break;
        }
    }
    ordered_json out = array ? ordered_json::array() : ordered_json::object();
    for (auto& [key, child] : n.children) {
        if (array) out.push_back(toJson(*child));
        else out[key] = toJson(*child);
    }
    return out;
}

// Turns a value into the rows of its leaves: {"name":"ANA","score":5} at ranking/m1/k gives
// ranking/m1/k/name with "ANA", quotes included, and ranking/m1/k/score with 5. Nulls, empty
// objects and empty arrays give no row, so they read back as absent.
void flatten(const std::string& path, const json& v, std::vector<std::pair<std::string, std::string>>& rows) {
    if (v.is_object()) {
        for (auto& [key, member] : v.items()) flatten(path + "/" + key, member, rows);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) flatten(path + "/" + std::to_string(i), v[i], rows);
    } else if (!v.is_null()) {
        rows.emplace_back(path, v.dump());
    }
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

ordered_json Store::get(const std::vector<std::string>& path) {
    std::lock_guard lock(mutex_);
    const std::string p = joinPath(path);
    Node root;
    bool any = false;
    auto take = [&](Statement& s) {
        while (s.step()) {
            any = true;
            std::string rowPath = s.text(0);
            // Cuts the asked path and the slash after it: under ranking/m1 the row
            // ranking/m1/k/score leaves k/score. A row at the asked path itself is shorter than
            // the cut, so std::min leaves an empty rest and its value lands on the root.
            std::string_view rel = std::string_view(rowPath).substr(p.empty() ? 0 : std::min(rowPath.size(), p.size() + 1));
            Node* n = &root;
            while (!rel.empty()) {
                std::size_t slash = rel.find('/');
                std::string key(rel.substr(0, slash));
                // Makes the missing levels on the way down; rows that share a prefix share these
                // nodes.
                auto& slot = n->children[key];
                if (!slot) slot = std::make_unique<Node>();
                n = slot.get();
                if (slash == std::string_view::npos) break;
                rel.remove_prefix(slash + 1);
            }
            // The parse is told not to throw, so a stored text that is not JSON reads as null and
            // does not spoil the whole answer.
            ordered_json leaf = ordered_json::parse(s.text(1), nullptr, false);
            n->leaf = leaf.is_discarded() ? ordered_json() : std::move(leaf);
        }
    };
    if (p.empty()) {
        Statement s(db_, "SELECT path, value FROM nodes");
        take(s);
    } else {
        // Everything at p and below it: "p/" up to "p0", '0' being the byte after '/'.
        Statement s(db_, "SELECT path, value FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
        s.bind(1, p).bind(2, p + "/").bind(3, p + "0");
        take(s);
    }
    // No row at or below the path means that there is no such node, and the answer is JSON null,
    // not an empty object.
    if (!any) return nullptr;
    return toJson(root);
}

std::string Store::push(const std::vector<std::string>& path, const json& value) {
    // The value will sit one level below the path, under the new key, so its depth starts at
    // path.size() + 1. A bad value is refused with std::invalid_argument before a key is made or
    // the lock taken.
    if (std::string why = checkValue(value, path.size() + 1); !why.empty()) throw std::invalid_argument(why);
    std::vector<std::pair<std::string, std::string>> rows;
    std::lock_guard lock(mutex_);
    const std::string p = joinPath(path);
    // The key is made under the lock, so two pushes at the same time cannot use the key maker
    // together.
    const std::string key = keys_.next(nowMs());
    flatten(p.empty() ? key : p + "/" + key, value, rows);
    begin();
    try {
        // A leaf on the way down becomes a node with children: it goes.
        std::string prefix;
        Statement drop(db_, "DELETE FROM nodes WHERE path = ?1");
        for (auto& segment : path) {
            // For ranking/m1 this tries "ranking" and then "ranking/m1". Only a row at exactly
            // that path goes; the nodes below it stay.
            prefix += (prefix.empty() ? "" : "/") + segment;
            drop.bind(1, prefix).run();
        }
        Statement insert(db_, "INSERT OR REPLACE INTO nodes(path, value) VALUES(?1, ?2)");
        for (auto& [rowPath, text] : rows) insert.bind(1, rowPath).bind(2, text).run();
        // Saved in the same transaction as the rows, so the stored record and the time that the
        // next start carries on from cannot part.
        Statement last(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('lastPushMs', ?1)");
        last.bind(1, keys_.lastTime()).run();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return key;
}

// ---- ranking records ------------------------------------------------------------------

namespace {

std::string recordPrefix(const std::string& map) { return "ranking/" + map + "/"; }

}  // namespace

// Keeps the best records of one map and returns how many it removed. It neither locks nor opens a
// transaction: the callers, putRecord and trimRankings, hold mutex_ and have begun one, and they
// commit or roll back the deletions.
std::size_t Store::trimMap(const std::string& map, std::size_t keep) {
    // Every record of the map by its key, with its score (a record without a readable
    // score counts as the lowest): a few hundred rows at most once the cap holds.
    const std::string prefix = recordPrefix(map);
    std::map<std::string, std::int64_t> scores;
    {
        Statement s(db_, "SELECT path, value FROM nodes WHERE path >= ?1 AND path < ?2");
        s.bind(1, prefix).bind(2, "ranking/" + map + "0");
        while (s.step()) {
            const std::string path = s.text(0);
            const std::string rest = path.substr(prefix.size());
            const std::string key = rest.substr(0, rest.find('/'));
            // A key is entered at its first row, whichever that is, with a score one below the
            // lowest 32-bit number. Only its own "score" row replaces that, so a record without
            // one is counted and sorts behind those with a 32-bit score.
            auto& score = scores.try_emplace(key, std::int64_t{INT32_MIN} - 1).first->second;
            if (rest == key + "/score") {
                const json v = json::parse(s.text(1), nullptr, false);
                if (v.is_number_integer()) score = v.get<std::int64_t>();
            }
        }
    }
    if (scores.size() <= keep) return 0;
    std::vector<std::pair<std::string, std::int64_t>> order(scores.begin(), scores.end());
    // Keys in byte order are the order they were made in: the earlier one stays.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    Statement drop(db_, "DELETE FROM nodes WHERE path >= ?1 AND path < ?2");
    // Removes what lies below each key; the second loop removes a value stored at the key itself.
    // The bounds with "/" and "0" keep a longer key that begins with the same text out of it.
    for (std::size_t i = keep; i < order.size(); ++i) {
        const std::string at = prefix + order[i].first;
        drop.bind(1, at + "/").bind(2, at + "0").run();
    }
    Statement leaf(db_, "DELETE FROM nodes WHERE path = ?1");
    for (std::size_t i = keep; i < order.size(); ++i) leaf.bind(1, prefix + order[i].first).run();
    return order.size() - keep;
}

// Looks, decides and writes in one transaction. An empty place takes the record, the same record
// again is AlreadyThere, and anything else held there is Taken and left as it is.
PutOutcome Store::putRecord(const std::string& map, const std::string& key, const RankingRecord& record,
                            std::size_t keep, const std::function<bool()>& mayAdd) {
    std::lock_guard lock(mutex_);
    const std::string at = recordPrefix(map) + key;
    // Both fields are written as the JSON text that the table keeps, so the comparison with the
    // held rows below is one of plain texts: ANA becomes "ANA" with its quotes, and 1200 becomes
    // 1200.
    const std::string nameText = json(record.name).dump();
    const std::string scoreText = std::to_string(record.score);
    begin();
    try {
        std::vector<std::pair<std::string, std::string>> held;
        {
            Statement s(db_, "SELECT path, value FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
            s.bind(1, at).bind(2, at + "/").bind(3, at + "0");
            while (s.step()) held.emplace_back(s.text(0), s.text(1));
        }
        PutOutcome outcome = PutOutcome::Stored;
        if (!held.empty()) {
            std::sort(held.begin(), held.end());
            // After the sort the name row comes before the score row. Exactly two rows are
            // required, so a node that holds anything more is not the same record.
            const bool same = held.size() == 2 && held[0] == std::pair(at + "/name", nameText) &&
                              held[1] == std::pair(at + "/score", scoreText);
            outcome = same ? PutOutcome::AlreadyThere : PutOutcome::Taken;
        } else if (mayAdd && !mayAdd()) {
            outcome = PutOutcome::NotNow;
        } else {
            // A leaf on the way down (ranking, the map) becomes a node with children: it goes.
            Statement drop(db_, "DELETE FROM nodes WHERE path = ?1");
            drop.bind(1, std::string("ranking")).run();
            drop.bind(1, "ranking/" + map).run();
            Statement insert(db_, "INSERT INTO nodes(path, value) VALUES(?1, ?2)");
            insert.bind(1, at + "/name").bind(2, nameText).run();
            insert.bind(1, at + "/score").bind(2, scoreText).run();
            // The new record takes part in the trim: when the map is full and it ranks last, it is
            // removed again, and the outcome is still Stored.
            trimMap(map, keep);
        }
        // Taken, AlreadyThere and NotNow come through here as well; nothing was written then, and
        // the commit just ends the transaction.
        commit();
        return outcome;
    } catch (...) {
        rollback();
        throw;
    }
}

std::string Store::pushRecord(const std::string& map, const RankingRecord& record, std::size_t keep) {
    std::string key;
    {
        // The block gives the lock back before putRecord takes it. The time of the key is
        // committed first, on its own, so a stop between the two steps leaves a key unused but
        // still remembered.
        std::lock_guard lock(mutex_);
        key = keys_.next(nowMs());
        Statement last(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('lastPushMs', ?1)");
        last.bind(1, keys_.lastTime()).run();
    }
    putRecord(map, key, record, keep);
    return key;
}

std::size_t Store::trimRankings(std::size_t keep) {
    std::lock_guard lock(mutex_);
    // The names are gathered before anything is deleted. Each record gives several rows, and the
    // set reduces them to one entry for each map.
    std::set<std::string> maps;
    {
        Statement s(db_, "SELECT path FROM nodes WHERE path >= 'ranking/' AND path < 'ranking0'");
        while (s.step()) {
            // The 8 is the length of "ranking/": ranking/m1/k/score leaves m1/k/score, and the
            // part before the next slash is the map.
            const std::string rest = s.text(0).substr(8);
            maps.insert(rest.substr(0, rest.find('/')));
        }
    }
    std::size_t removed = 0;
    // One transaction covers all maps, so a failure in a later one also brings back what was
    // removed from the earlier ones.
    begin();
    try {
        for (const std::string& map : maps) removed += trimMap(map, keep);
        commit();
    } catch (...) {
        rollback();
        throw;
    }
    return removed;
}

// ---- the leaderboard ------------------------------------------------------------------

void Store::storeScore(int board, std::string_view user, int score, std::size_t keep) {
    std::lock_guard lock(mutex_);
    begin();
    try {
        Statement s(db_, "INSERT INTO scores(board, username, score) VALUES(?1, ?2, ?3)");
        s.bind(1, std::int64_t{board}).bind(2, user).bind(3, std::int64_t{score}).run();
        // A keep of INT32_MAX or more means no limit, and the trim is left out. With keep 2 and
        // scores of 50, 80 and 50 with ids 1, 2 and 3, ids 2 and 1 stay and 3 goes.
        if (keep < static_cast<std::size_t>(INT32_MAX)) {
            // The same order the list is shown in: what falls off its end goes.
            Statement trim(db_, "DELETE FROM scores WHERE board = ?1 AND id NOT IN (SELECT id FROM scores WHERE "
                                "board = ?1 ORDER BY score DESC, id ASC LIMIT ?2)");
            trim.bind(1, std::int64_t{board}).bind(2, static_cast<std::int64_t>(keep)).run();
        }
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

// Best first, and the earlier one first among equals. A user with several scores appears once for
// each.
std::vector<LeaderboardEntry> Store::scores(int board, std::size_t limit) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT score, username FROM scores WHERE board = ?1 ORDER BY score DESC, id ASC LIMIT ?2");
    s.bind(1, std::int64_t{board}).bind(2, static_cast<std::int64_t>(limit));
    std::vector<LeaderboardEntry> out;
    while (s.step()) out.push_back({static_cast<int>(s.integer(0)), s.text(1)});
    return out;
}

RenameOutcome Store::rename(int board, std::string_view oldName, std::string_view newName) {
    std::lock_guard lock(mutex_);
    begin();
    try {
        // The statement is finalized when the lambda returns, so no read is still open when the
        // update or the commit runs.
        auto exists = [&](std::string_view name) {
            Statement s(db_, "SELECT 1 FROM scores WHERE board = ?1 AND username = ?2 LIMIT 1");
            s.bind(1, std::int64_t{board}).bind(2, name);
            return s.step();
        };
        RenameOutcome outcome = RenameOutcome::Renamed;
        if (!exists(oldName)) {
            outcome = RenameOutcome::UserNotFound;
        } else if (exists(newName)) {
            // Asked after the old name was found, so an unknown user is reported even when the new
            // name is in use. Renaming a user to the same name ends here too, as NameTaken.
            outcome = RenameOutcome::NameTaken;
        } else {
            // Changes every score the user has on this board; the same name on other boards is
            // left alone.
            Statement s(db_, "UPDATE scores SET username = ?3 WHERE board = ?1 AND username = ?2");
            s.bind(1, std::int64_t{board}).bind(2, oldName).bind(3, newName).run();
        }
        commit();
        return outcome;
    } catch (...) {
        rollback();
        throw;
    }
}

}  // namespace server
