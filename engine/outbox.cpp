// SPDX-License-Identifier: MIT
#include "engine/outbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/database.h"
#include "engine/file_io.h"
#include "engine/log.h"

namespace engine::database {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kFirstRetrySeconds = 1.0;
constexpr double kLongestRetrySeconds = 60.0;
// An outbox holds a few records; a file far larger is not one.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Holds the data folder's lock for one read-and-write of the file, so that two copies of
// the game on one folder never write over each other's records. Where the system has no
// such lock (a browser's file system) there is only ever the one copy.
class FolderLock {
public:
    explicit FolderLock(const fs::path& file)
        : fd_(::open((file.has_parent_path() ? file.parent_path() : fs::path(".")).c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_.valid()) ::flock(fd_.get(), LOCK_EX);
    }
    ~FolderLock() {
        if (fd_.valid()) ::flock(fd_.get(), LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    FileDescriptor fd_;
};

}  // namespace

Outbox::Outbox(Database& db, Log& log, TargetSource target, fs::path file)
    : db_(db), log_(log), target_(std::move(target)), file_(std::move(file)), persist_(!file_.empty()) {
    load();
    // Heard from the database again: whatever waits may go at once.
    listener_ = db_.addAnsweredListener([this] {
        if (!inFlight_ && !waiting_.empty() && failures_ > 0) retryNow();
    });
}

Outbox::~Outbox() {
    *alive_ = false;
    db_.removeAnsweredListener(listener_);
    if (inFlight_) db_.http().cancel(inFlight_);
}

// ---- the file ------------------------------------------------------------------------

std::string Outbox::encode() const {
    auto list = [](const std::vector<Entry>& entries, bool withStatus) {
        json out = json::array();
        for (const Entry& e : entries) {
            json j = {{"node", e.node}, {"key", e.key}, {"body", e.body}, {"made", e.madeMs}};
            if (withStatus) j["status"] = e.status;
            out.push_back(std::move(j));
        }
        return out;
    };
    json root = {{"waiting", list(waiting_, false)}, {"refused", list(refused_, true)}};
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool Outbox::decode(std::string_view text, std::vector<Entry>& waiting, std::vector<Entry>& refused) const {
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (!root.is_object()) return false;
    auto read = [&](const char* name, std::vector<Entry>& into) {
        auto it = root.find(name);
        if (it == root.end() || !it->is_array()) return;
        for (const json& j : *it) {
            // A record that is not whole is passed over: the others are still worth sending.
            if (!j.is_object()) continue;
            auto node = j.find("node"), key = j.find("key"), body = j.find("body"), made = j.find("made");
            if (node == j.end() || !node->is_string() || key == j.end() || !key->is_string() ||
                body == j.end() || !body->is_string())
                continue;
            Entry e;
            e.node = node->get<std::string>();
            e.key = key->get<std::string>();
            e.body = body->get<std::string>();
            if (e.node.empty() || !PushKeys::wellFormed(e.key)) continue;
            if (made != j.end() && made->is_number_integer()) e.madeMs = made->get<std::int64_t>();
            if (auto status = j.find("status"); status != j.end() && status->is_number_integer()) {
                const auto s = status->get<std::int64_t>();
                e.status = s >= 0 && s < 1000 ? static_cast<int>(s) : 0;
            }
            into.push_back(std::move(e));
        }
    };
    read("waiting", waiting);
    read("refused", refused);
    return true;
}

void Outbox::adopt(std::vector<Entry> waiting, std::vector<Entry> refused) {
    auto known = [this](const std::string& key) {
        auto has = [&key](const std::vector<Entry>& list) {
            return std::any_of(list.begin(), list.end(), [&key](const Entry& e) { return e.key == key; });
        };
        return stored_.count(key) != 0 || has(waiting_) || has(refused_);
    };
    for (Entry& e : waiting)
        if (!known(e.key)) waiting_.push_back(std::move(e));
    for (Entry& e : refused)
        if (!known(e.key)) refused_.push_back(std::move(e));
    // Oldest first, whoever added them; the one on its way stays in front.
    const auto byAge = [](const Entry& a, const Entry& b) { return a.madeMs < b.madeMs; };
    std::stable_sort(waiting_.begin() + (inFlight_ && !waiting_.empty() ? 1 : 0), waiting_.end(), byAge);
}

void Outbox::load() {
    if (!persist_) return;
    FolderLock lock(file_);
    std::string text;
    const int err = readFileWhole(file_, text, kMaxFileBytes);
    if (err == ENOENT || err == ENOTDIR) return;
    if (err != 0) {
        // Whatever it holds is not ours to replace: it stays, and this run's records stay
        // in memory.
        persist_ = false;
        log_.warning("ranking outbox: " + quoted(file_) + " cannot be read (" + std::generic_category().message(err) +
                     "); it is left as it is, and scores of this run wait in memory only");
        return;
    }
    std::vector<Entry> waiting, refused;
    if (!decode(text, waiting, refused)) {
        std::string why;
        const fs::path kept = keepAside(file_, why);
        if (kept.empty()) {
            persist_ = false;
            log_.warning("ranking outbox: " + quoted(file_) + " is not an outbox and could not be kept aside (" + why +
                         "); scores of this run wait in memory only");
        } else {
            log_.warning("ranking outbox: " + quoted(file_) + " is not an outbox; kept it aside as " + quoted(kept));
        }
        return;
    }
    // A refusal of the key may be mended by now (a new configuration): one more try.
    std::vector<Entry> keep;
    for (Entry& e : refused) {
        if (e.status == 401 || e.status == 403) {
            e.status = 0;
            waiting.push_back(std::move(e));
        } else {
            keep.push_back(std::move(e));
        }
    }
    adopt(std::move(waiting), std::move(keep));
    if (!waiting_.empty())
        log_.info("ranking outbox: " + std::to_string(waiting_.size()) + " score(s) from an earlier run to send");
}

void Outbox::save() {
    if (!persist_) return;
    FolderLock lock(file_);
    // What another copy of the game put there meanwhile joins ours before we write.
    std::string text;
    if (readFileWhole(file_, text, kMaxFileBytes) == 0) {
        std::vector<Entry> waiting, refused;
        if (decode(text, waiting, refused)) adopt(std::move(waiting), std::move(refused));
    }
    const std::string out = encode();
    StagedWrite how;
    how.flushFolder = true;  // a score said to wait is still there after a power cut
    const std::string error = writeStaged(file_, out, how).text();
    if (!error.empty()) {
        if (!saveWarned_) log_.warning("ranking outbox: " + error + "; the scores wait in memory and it is tried again");
        saveWarned_ = true;
    } else {
        saveWarned_ = false;
    }
}

// ---- sending -------------------------------------------------------------------------

void Outbox::put(std::string node, std::string key, std::string body, std::function<void()> onStored) {
    Entry e;
    e.node = std::move(node);
    e.key = std::move(key);
    e.body = std::move(body);
    e.madeMs = PushKeys::nowMs();
    if (onStored) onStored_.emplace_back(e.key, std::move(onStored));
    waiting_.push_back(std::move(e));
    // On disk before it leaves: a crash or a quit from here on keeps it.
    save();
    // A new score is as good a moment as any to try the ranking again.
    if (!inFlight_) retryNow();
}

Outbox::State Outbox::state(std::string_view key) const {
    if (stored_.count(key)) return State::Stored;
    if (refusedNow_.count(key)) return State::Refused;
    // Behind one that failed, a record waits as much as that one does.
    for (const Entry& e : waiting_)
        if (e.key == key) return e.failed || failures_ > 0 ? State::Waiting : State::Sending;
    return State::Unknown;
}

void Outbox::pump() {
    if (inFlight_ || askingSecret_ || waiting_.empty()) return;
    if (failures_ > 0 && db_.now() < retryAt_) return;
    send();
}

void Outbox::retryNow() {
    retryAt_ = db_.now();
    pump();
}

void Outbox::send() {
    if (waiting_.empty() || inFlight_) return;
    const Target target = target_ ? target_() : Target{};
    if (target.url.empty()) {
        // Nowhere to send it this run (no ranking service could start): it waits, as for
        // a service that does not answer, and says so.
        waiting_.front().failed = true;
        ++failures_;
        retryAt_ = db_.now() + kLongestRetrySeconds;
        return;
    }
    const Entry& e = waiting_.front();
    const Reference ref = Reference(target.url, target.secret).child(e.node + "/" + e.key);
    inFlightKey_ = e.key;
    inFlight_ = db_.http().send(jsonPut(ref.restUrl({}), e.body), [this](const HttpAnswer& a) { answered(a); });
}

void Outbox::refuse(int status) {
    Entry e = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    e.status = status;
    log_.warning("ranking outbox: the ranking refused a score (HTTP " + std::to_string(status) + "); it is kept aside" +
                 (persist_ ? " in " + quoted(file_) : std::string()) + " and not sent again");
    refusedNow_.insert(e.key);
    std::erase_if(onStored_, [&e](const auto& p) { return p.first == e.key; });
    refused_.push_back(std::move(e));
    save();
}

void Outbox::answered(const HttpAnswer& a) {
    inFlight_ = 0;
    if (waiting_.empty() || waiting_.front().key != inFlightKey_) return;
    Entry& e = waiting_.front();
    const WriteOutcome outcome = setOutcome(a, e.body);
    if (outcome == WriteOutcome::Refused && a.status == 401 && !askingSecret_) {
        // A key made anew (a page's server that started again): asked for once; a
        // different one gets the record another try at once.
        askingSecret_ = true;
        const std::string before = target_ ? target_().secret : std::string();
        std::weak_ptr<bool> alive = alive_;
        db_.askSecretAgain([this, alive, before](const std::string& secret) {
            if (alive.expired()) return;
            askingSecret_ = false;
            if (waiting_.empty() || waiting_.front().key != inFlightKey_) return;
            if (!secret.empty() && secret != before) {
                send();
            } else {
                refuse(401);
                pump();
            }
        });
        return;
    }
    switch (outcome) {
        case WriteOutcome::Stored: {
            const std::string key = e.key;
            waiting_.erase(waiting_.begin());
            stored_.insert(key);
            failures_ = 0;
            save();
            for (auto it = onStored_.begin(); it != onStored_.end(); ++it) {
                if (it->first != key) continue;
                auto fn = std::move(it->second);
                onStored_.erase(it);
                if (fn) fn();
                break;
            }
            break;
        }
        case WriteOutcome::Refused:
            failures_ = 0;
            refuse(a.status);
            break;
        case WriteOutcome::Failed: {
            e.failed = true;
            ++failures_;
            double wait = kFirstRetrySeconds;
            for (int i = 1; i < failures_ && wait < kLongestRetrySeconds; ++i) wait *= 2.0;
            retryAt_ = db_.now() + std::min(wait, kLongestRetrySeconds);
            return;
        }
    }
    pump();
}

}  // namespace engine::database
