// SPDX-License-Identifier: MIT
#pragma once
// The player's stored settings: keys to 32-bit ints or strings, kept in one JSON file in
// the data folder. Every change is written through at once with an atomic replace: the
// new contents go to a temp file of a name no other writer uses (created afresh, never
// through a link), are flushed, and are renamed over the file, so a reader or a crash
// only ever finds a whole file. Nothing here stops the game: a file that cannot be
// written or read gives one warning and the values live on in memory.
//
// One copy of the game writes a data folder at a time. The first Settings on a folder
// takes its lock (instance.lock, held until the Settings goes, released by the system if
// the program dies); a second copy started meanwhile reads the file as it is and keeps
// its own changes in memory, and says so once, at its first change. Merging two
// players' worth of changes would need a rule for which one wins each key, and could
// bring back keys the other had deleted; one writer keeps the file equal to what that
// copy of the game saw.
//
// A key holds one type at a time; setting it as the other type replaces it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Log;

// The file's contents apart from any file: {"ints": {key: int}, "strings": {key: text}}.
using SettingsMap = std::map<std::string, std::variant<int, std::string>, std::less<>>;

struct SettingsText {
    SettingsMap values;
    // Not empty when the text is not a settings file at all ("is not valid JSON").
    std::string fault;
    // Entries dropped one by one from a good file, one line each ("'x' in \"ints\": ...").
    std::vector<std::string> skipped;
};

SettingsText parseSettings(std::string_view text);
// Sorted keys, one entry a line, UTF-8 kept as text.
std::string formatSettings(const SettingsMap& values);

class Settings {
public:
    // Consulted while the temp file is written: before each piece, with the bytes already
    // written, and once more when all are in, just before the rename. Returning false stops
    // the write there and leaves the temp file as a crash would. Lets tests pull the plug.
    using WriteHook = std::function<bool(std::size_t bytesWritten)>;

    // In memory only; never touches the disk.
    explicit Settings(Log& log);
    // Takes the folder's lock, then loads file if it exists. A file that is not a settings
    // file is kept aside next to it (by the lock's holder only).
    Settings(Log& log, std::filesystem::path file);
    // A change still unsaved gets one more try.
    ~Settings();

    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int getInt(std::string_view key) const;             // missing, or a string: 0
    std::string getString(std::string_view key) const;  // missing, or an int: ""
    bool hasKey(std::string_view key) const;
    bool holdsInt(std::string_view key) const;  // false when missing or a string

    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Empty for in-memory settings.
    const std::filesystem::path& file() const { return file_; }
    // Where the folder's lock lives; empty for in-memory settings.
    std::filesystem::path lockFile() const;
    // Another copy of the game holds the folder: changes stay in memory.
    bool readOnly() const { return readOnly_; }
    // The file holds every change made so far (always true in memory).
    bool saved() const { return !unsaved_; }

    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }

private:
    using Value = std::variant<int, std::string>;

    void lock();
    void load();
    void removeLeftovers();
    void keepAside(std::string_view fault);
    void changed();
    bool save();

    Log& log_;
    std::filesystem::path file_;
    SettingsMap values_;
    WriteHook writeHook_;
    int lockFd_ = -1;
    // Set after a failed write; the next change retries, and so does the destructor.
    bool unsaved_ = false;
    // One warning per run of failed writes, not one per change.
    bool failureWarned_ = false;
    bool readOnly_ = false;
    bool readOnlyWarned_ = false;
    // Cleared when a broken file could not be moved aside: writing would destroy it.
    bool persist_ = false;
};

}  // namespace engine
