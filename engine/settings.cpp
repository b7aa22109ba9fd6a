#include "engine/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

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

// Closes on every way out of save(), so no path leaks the descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Returns 0 or an errno; close errors matter here because they can report a lost write.
    int close() {
        int err = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) err = errno;
        fd_ = -1;
        return err;
    }

private:
    int fd_;
};

// Returns 0 or an errno.
int readWhole(const fs::path& path, std::string& text) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

Settings::Settings(Log& log) : log_(log) {}

Settings::Settings(Log& log, fs::path file) : log_(log), file_(std::move(file)), persist_(!file_.empty()) {
    if (persist_) load();
}

fs::path Settings::tempFile() const {
    if (file_.empty()) return {};
    fs::path temp = file_;
    temp += ".tmp";
    return temp;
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
    } else if (const int* old = std::get_if<int>(&it->second); old && *old == value && !unsaved_) {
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
    } else if (const std::string* old = std::get_if<std::string>(&it->second);
               old && *old == value && !unsaved_) {
        return;
    } else {
        it->second = std::string(value);
    }
    changed();
}

void Settings::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end() && !unsaved_) return;
    if (it != values_.end()) values_.erase(it);
    changed();
}

void Settings::deleteAll() {
    if (values_.empty() && !unsaved_) return;
    values_.clear();
    changed();
}

void Settings::changed() {
    if (!persist_) return;
    unsaved_ = !save();
}

void Settings::load() {
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    if (!fs::exists(status)) return;  // first run: the file appears with the first change
    if (!fs::is_regular_file(status)) {
        log_.warning("Settings: " + quoted(file_) + " is not a file; starting with empty settings");
        return;
    }

    std::string text;
    if (int err = readWhole(file_, text); err != 0) {
        // Unknown contents: keep them rather than let the next change replace them.
        keepAside("could not be read (" + errnoText(err) + ")");
        return;
    }

    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        keepAside("is not valid JSON");
        return;
    }
    if (!root.is_object()) {
        keepAside("is not a JSON object");
        return;
    }
    for (const auto& [name, section] : root.items()) {
        if (name != "ints" && name != "strings") {
            keepAside("has an unknown section '" + name + "'");
            return;
        }
        if (!section.is_object()) {
            keepAside("has a section '" + name + "' that is not an object");
            return;
        }
    }

    // Bad entries in a good file are dropped one by one; the rest of the player's settings
    // are worth keeping. They vanish from the file with the next change.
    auto skip = [this](const std::string& section, const std::string& key, std::string_view why) {
        log_.warning("Settings: ignoring '" + key + "' in \"" + section + "\" of " + quoted(file_) + ": " +
                     std::string(why));
    };
    if (auto ints = root.find("ints"); ints != root.end()) {
        for (const auto& [key, value] : ints->items()) {
            if (value.is_number_unsigned()) {
                const auto n = value.get<std::uint64_t>();
                if (n <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                    values_.emplace(key, static_cast<int>(n));
                    continue;
                }
            } else if (value.is_number_integer()) {
                const auto n = value.get<std::int64_t>();
                if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                    values_.emplace(key, static_cast<int>(n));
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
            } else if (values_.count(key) != 0) {
                skip("strings", key, "already stored as an int");
            } else {
                values_.emplace(key, value.get<std::string>());
            }
        }
    }
}

void Settings::keepAside(std::string_view fault) {
    // Never overwrite a file kept aside earlier: the player may still want any of them.
    fs::path kept = file_;
    kept += ".corrupt";
    std::error_code ec;
    for (int n = 1;; ++n) {
        // A missing name is reported through ec too, as not_found; only other faults count.
        const fs::file_status status = fs::symlink_status(kept, ec);
        if (status.type() == fs::file_type::not_found) {
            ec.clear();
            break;
        }
        if (ec) break;
        kept = file_;
        kept += ".corrupt." + std::to_string(n);
    }

    const std::string head = "Settings: " + quoted(file_) + " " + std::string(fault);
    if (!ec) fs::rename(file_, kept, ec);
    if (ec) {
        // Writing would replace the broken file, which is all that is left of the old settings.
        persist_ = false;
        log_.warning(head + "; could not keep it aside as " + quoted(kept) + " (" + ec.message() +
                     "); settings stay in memory only");
        return;
    }
    log_.warning(head + "; kept it aside as " + quoted(kept) + " and started with empty settings");
}

bool Settings::save() {
    json ints = json::object();
    json strings = json::object();
    for (const auto& [key, value] : values_) {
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

    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const fs::path temp = tempFile();
    auto fail = [&](std::string_view step, const std::string& why) {
        log_.warning("Settings: could not save " + quoted(file_) + ": " + std::string(step) + " failed (" +
                     why + "); the change is kept in memory only");
        return false;
    };
    auto failAndDropTemp = [&](std::string_view step, int err) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fail(step, errnoText(err));
    };

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("creating folder " + quoted(folder), ec.message());

    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) return fail("creating " + quoted(temp), errnoText(errno));

    std::size_t written = 0;
    for (;;) {
        if (writeHook_ && !writeHook_(written)) {
            // Deliberately left on disk, as a crash would leave it; the next write reuses it.
            return fail("writing " + quoted(temp), "stopped after " + std::to_string(written) + " bytes");
        }
        if (written == text.size()) break;
        const std::size_t piece = std::min(kWritePiece, text.size() - written);
        const ssize_t n = ::write(fd.get(), text.data() + written, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failAndDropTemp("writing " + quoted(temp), errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return failAndDropTemp("flushing " + quoted(temp), errno);
    if (int err = fd.close(); err != 0) return failAndDropTemp("closing " + quoted(temp), err);
    if (::rename(temp.c_str(), file_.c_str()) != 0) return failAndDropTemp("replacing the file", errno);

    // Makes the rename itself survive a power cut. Some file systems refuse to sync a
    // folder; the file is already complete, so that is not worth a warning.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

}  // namespace engine
