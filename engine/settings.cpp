// SPDX-License-Identifier: MIT
#include "engine/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/file_io.h"
#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Small enough that a settings file is written in several pieces, so a test can stop a
// write part-way; a few extra syscalls on a file this size cost nothing.
constexpr std::size_t kWritePiece = 64;

std::string errnoText(int err) { return std::generic_category().message(err); }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A settings file is two levels deep; anything much deeper is not one, and is refused
// before it costs stack anywhere.
constexpr int kMaxDepth = 8;

const char* const kLockName = "instance.lock";


}  // namespace

SettingsText parseSettings(std::string_view text) {
    SettingsText out;
    bool tooDeep = false;
    json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    const json root = json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
    if (tooDeep) {
        out.fault = "is not a settings file (nested too deep)";
        return out;
    }
    if (root.is_discarded()) {
        out.fault = "is not valid JSON";
        return out;
    }
    if (!root.is_object()) {
        out.fault = "is not a JSON object";
        return out;
    }
    for (const auto& [name, section] : root.items()) {
        if (name != "ints" && name != "strings") {
            out.fault = "has an unknown section '" + name + "'";
            return out;
        }
        if (!section.is_object()) {
            out.fault = "has a section '" + name + "' that is not an object";
            return out;
        }
    }

    // Bad entries in a good file are dropped one by one; the rest of the player's settings
    // are worth keeping. They vanish from the file with the next change.
    auto skip = [&out](const std::string& section, const std::string& key, std::string_view why) {
        out.skipped.push_back("'" + key + "' in \"" + section + "\": " + std::string(why));
    };
    if (auto ints = root.find("ints"); ints != root.end()) {
        for (const auto& [key, value] : ints->items()) {
            if (value.is_number_unsigned()) {
                const auto n = value.get<std::uint64_t>();
                if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                    out.values.emplace(key, static_cast<int>(n));
                    continue;
                }
            } else if (value.is_number_integer()) {
                const auto n = value.get<std::int64_t>();
                if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                    out.values.emplace(key, static_cast<int>(n));
                    continue;
                }
            }
            skip("ints", key, "not a 32-bit integer");
        }
    }
    if (auto strings = root.find("strings"); strings != root.end()) {
        for (const auto& [key, value] : strings->items()) {
            if (!value.is_string()) {
                skip("strings", key, "not a string");
            } else if (out.values.count(key) != 0) {
                skip("strings", key, "already stored as an int");
            } else {
                out.values.emplace(key, value.get<std::string>());
            }
        }
    }
    return out;
}

std::string formatSettings(const SettingsMap& values) {
    json ints = json::object();
    json strings = json::object();
    for (const auto& [key, value] : values) {
        if (const int* n = std::get_if<int>(&value)) {
            ints[key] = *n;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    json root = json::object();
    root["ints"] = std::move(ints);
    root["strings"] = std::move(strings);
    // Bytes that are not UTF-8 are written as U+FFFD rather than losing the whole file;
    // the value in memory keeps its bytes until the next start.
    std::string text = root.dump(2, ' ', false, json::error_handler_t::replace);
    text += '\n';
    return text;
}

Settings::Settings(Log& log) : log_(log) {}

Settings::Settings(Log& log, fs::path file) : log_(log), file_(std::move(file)), persist_(!file_.empty()) {
    if (!persist_) return;
    lock();
    load();
    if (!readOnly_) removeLeftovers();
}

Settings::~Settings() {
    if (unsaved_ && persist_ && !readOnly_) save();
    if (lockFd_ >= 0) ::close(lockFd_);
}

fs::path Settings::lockFile() const {
    if (file_.empty()) return {};
    return (file_.has_parent_path() ? file_.parent_path() : fs::path(".")) / kLockName;
}

void Settings::lock() {
    std::error_code ec;
    fs::create_directories(lockFile().parent_path(), ec);  // a failure shows at the first save
    // Never through a link: a planted one must not make us create or lock its target.
    const int fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;  // no lock to be had (a read-only folder, say): the writes are still whole
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return;
    }
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) readOnly_ = true;
}

void Settings::removeLeftovers() {
    // Under the lock no other writer is at work, so any staged file is a crash's leftover.
    removeStaged(file_);
}

int Settings::getInt(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : 0;
}

std::string Settings::getString(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string();
}

bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Settings::holdsInt(std::string_view key) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<int>(it->second);
}

void Settings::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else if (const int* old = std::get_if<int>(&it->second); old && *old == value) {
        return;
    } else {
        it->second = value;
    }
    changed();
}

void Settings::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::string(value));
    } else if (const std::string* old = std::get_if<std::string>(&it->second); old && *old == value) {
        return;
    } else {
        it->second = std::string(value);
    }
    changed();
}

void Settings::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed();
}

void Settings::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    changed();
}

void Settings::changed() {
    if (!persist_) return;
    if (readOnly_) {
        unsaved_ = true;
        if (!readOnlyWarned_) {
            readOnlyWarned_ = true;
            log_.warning("Settings: another copy of the game is using " + quoted(lockFile().parent_path()) +
                         "; this one keeps its changes in memory only");
        }
        return;
    }
    // A failed save is tried again at the next change (a setting written every frame with
    // the same value does not count), and at exit.
    unsaved_ = !save();
}

void Settings::load() {
    std::string text;
    if (int err = readFileWhole(file_, text); err != 0) {
        // First run (or no folder yet): the file appears with the first change.
        if (err == ENOENT || err == ENOTDIR) return;
        // Something that is there but cannot be read (its permissions, a folder in its
        // place) may still hold the player's progress: it stays where it is, untouched,
        // and this run keeps its settings in memory.
        persist_ = false;
        const std::string why = err == EISDIR || err == EINVAL ? "is not a file" : "could not be read (" + errnoText(err) + ")";
        log_.warning("Settings: " + quoted(file_) + " " + why +
                     "; it is left as it is, and this run keeps its settings in memory only");
        return;
    }
    SettingsText read = parseSettings(text);
    if (!read.fault.empty()) {
        keepAside(read.fault);
        return;
    }
    for (const std::string& line : read.skipped)
        log_.warning("Settings: ignoring " + line + " of " + quoted(file_));
    values_ = std::move(read.values);
}

void Settings::keepAside(std::string_view fault) {
    const std::string head = "Settings: " + quoted(file_) + " " + std::string(fault);
    if (readOnly_) {
        // The folder's holder decides what becomes of the file; this copy only reads it.
        log_.warning(head + "; starting with empty settings");
        return;
    }
    std::string error;
    const fs::path kept = engine::keepAside(file_, error);
    if (kept.empty()) {
        // Writing would replace the broken file, which is all that is left of the old settings.
        persist_ = false;
        log_.warning(head + "; could not keep it aside (" + error + "); settings stay in memory only");
        return;
    }
    log_.warning(head + "; kept it aside as " + quoted(kept) + " and started with empty settings");
}

bool Settings::save() {
    const std::string text = formatSettings(values_);
    StagedWrite how;
    how.name = StagedWrite::Name::Unique;  // a second copy of the game may be writing too
    how.flushFolder = true;                // the settings survive a power cut
    how.hook = writeHook_;
    how.piece = kWritePiece;
    how.stopIsCrash = true;  // the hook stands for the game dying mid-write: its file stays, the next start removes it
    const StagedResult written = writeStaged(file_, text, how);
    if (!written.ok()) {
        if (!failureWarned_) {
            failureWarned_ = true;
            log_.warning("Settings: could not save " + quoted(file_) + ": " + written.step + " failed (" + written.why +
                         "); changes are kept in memory and saved again at the next change");
        }
        return false;
    }
    if (failureWarned_) {
        failureWarned_ = false;
        log_.info("Settings: saved " + quoted(file_) + " again");
    }
    return true;
}

}  // namespace engine
