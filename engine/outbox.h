// SPDX-License-Identifier: MIT
#pragma once
// Records the game must not lose (a score sent to the ranking). Each is written to a file
// in the data folder before it is first sent, and sent as a set of a key of its own
// (made when the record is made), so sending it again can only write the same child
// again: a retry after an answer that was lost can never make a second record. It is
// sent until the database answers with the record it holds, or refuses it outright:
//
// - stored: it leaves the file;
// - refused (400, 401 after the secret was asked for anew, 403): logged once and kept
//   aside in the file, never sent again on its own; one refused for its key (401, 403)
//   gets one more try at the next start, which may bring a mended configuration;
// - anything else (no answer, a 5xx, a 204, a captive portal's redirect or page): it
//   waits and is sent again, 1 s after the first failure and twice as long after each
//   one after it, up to a minute; at once when the database is heard from again; and
//   at the next start, for as long as it takes.
//
// Records go one at a time, oldest first. The file is written whole (a fresh file
// renamed over it), so a crash at any moment leaves the last whole list. Two copies of
// the game on one data folder share it: each write takes the folder's lock, reads what
// is there and adds its own, so neither loses the other's records (sending one twice
// is harmless, for the reason above). A file that cannot be read is left where it is
// (the records of this run are then kept in memory only, and the log says so once); one
// that reads but is not an outbox is kept aside beside it.
//
// Main thread only; answers come through the database's HTTP client.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http.h"
#include "engine/push_key.h"

namespace engine {

class Log;

namespace database {

class Database;

class Outbox {
public:
    enum class State {
        Unknown,  // no such record in this run
        Sending,  // its first try is on its way
        Waiting,  // a try failed: it waits for the next
        Stored,
        Refused,
    };

    // Where the database is, asked at every send, so a mended configuration or a
    // secret handed out anew is used at once. An empty address: nothing is sent.
    struct Target {
        std::string url;  // the database's root, no trailing slash
        std::string secret;
    };
    using TargetSource = std::function<Target()>;

    // `file` empty: the records live in memory only. Reads the file at once; nothing is
    // sent before the first pump().
    Outbox(Database& db, Log& log, TargetSource target, std::filesystem::path file);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // A fresh key for a new record.
    std::string newKey() { return keys_.next(PushKeys::nowMs()); }
    // Keeps `body` (a JSON text) as the child `key` of `node` ("ranking/Scene01": the
    // segments as they go in the address), then sends it in turn. `onStored` runs when
    // the database holds it, in this run.
    void put(std::string node, std::string key, std::string body, std::function<void()> onStored = {});

    State state(std::string_view key) const;
    std::size_t waiting() const { return waiting_.size(); }
    std::size_t keptAside() const { return refused_.size(); }
    const std::filesystem::path& file() const { return file_; }
    // False once the file could not be read or written: the records are in memory.
    bool persistent() const { return persist_; }

    // Main thread, once per frame: a send that is due.
    void pump();
    // The waiting records go now instead of at their retry time.
    void retryNow();

private:
    struct Entry {
        std::string node;
        std::string key;
        std::string body;
        std::int64_t madeMs = 0;
        int status = 0;  // of a refusal
        bool failed = false;  // a try failed (in this run)
    };
    void load();
    void save();
    void send();
    void answered(const HttpAnswer& answer);
    void refuse(int status);
    std::string encode() const;
    bool decode(std::string_view text, std::vector<Entry>& waiting, std::vector<Entry>& refused) const;
    void adopt(std::vector<Entry> waiting, std::vector<Entry> refused);

    Database& db_;
    Log& log_;
    TargetSource target_;
    std::filesystem::path file_;
    bool persist_ = false;
    bool saveWarned_ = false;
    PushKeys keys_;
    std::vector<Entry> waiting_;  // oldest first; the front one is the one on its way
    std::vector<Entry> refused_;
    std::set<std::string, std::less<>> stored_;      // keys stored in this run
    std::set<std::string, std::less<>> refusedNow_;  // keys refused in this run
    std::vector<std::pair<std::string, std::function<void()>>> onStored_;
    HttpRequestId inFlight_ = 0;
    std::string inFlightKey_;
    bool askingSecret_ = false;
    int failures_ = 0;       // in a row
    double retryAt_ = 0.0;   // unscaled time of the next try
    int listener_ = 0;
    // The secret source may answer after this outbox is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace database
}  // namespace engine
