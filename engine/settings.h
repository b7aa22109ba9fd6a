#pragma once
// The player's stored settings: keys to 32-bit ints or strings, kept in one JSON file in
// the data folder. Every change is written through at once with an atomic replace, so a
// crash or a full disk leaves the last complete file behind. Nothing here stops the game:
// a file that cannot be written or read gives one warning and the values live on in memory.
// A key holds one type at a time; setting it as the other type replaces it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

class Settings {
public:
    // Consulted while the temp file is written: before each piece, with the bytes already
    // written, and once more when all are in, just before the rename. Returning false stops
    // the write there and leaves the temp file as a crash would. Lets tests pull the plug.
    using WriteHook = std::function<bool(std::size_t bytesWritten)>;

    // In memory only; never touches the disk.
    explicit Settings(Log& log);
    // Loads file if it exists. A file that is not a settings file is kept aside next to it.
    Settings(Log& log, std::filesystem::path file);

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
    // Where a write is staged before it replaces file(); empty for in-memory settings.
    std::filesystem::path tempFile() const;

    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }

private:
    using Value = std::variant<int, std::string>;

    void load();
    void keepAside(std::string_view fault);
    void changed();
    bool save();

    Log& log_;
    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    WriteHook writeHook_;
    // Set after a failed write so the next change retries even if it changes nothing.
    bool unsaved_ = false;
    // Cleared when a broken file could not be moved aside: writing would destroy it.
    bool persist_ = false;
};

}  // namespace engine
