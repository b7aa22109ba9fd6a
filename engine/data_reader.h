// SPDX-License-Identifier: MIT
#pragma once
// Reading the game's data files (maps, weapons, the config) with every value checked
// where it is read. A member of the wrong type, a number outside its meaningful range, a
// member nobody knows: each stops the load with one DataError whose text names the file,
// the member's path and the value as written ("data/weapons.json: weapons[6].Shoot.fireDano:
// must be a whole number from 0 to 100000, not 8.5"). Numbers are converted only after
// the check, so nothing wraps, saturates or overflows on the way in.
//
// A loader walks its file with DataValue and calls done() on every object it has read
// fully; a later member in the file then needs a line in that loader, never a silent
// pass. Runs at start-up, before the first frame: nothing read here is checked again.

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole of a regular file. A missing file, a folder, a device or a pipe, one that
// cannot be read or is larger than maxBytes: DataError("FILE: what is wrong"). Never
// blocks on a pipe.
std::string readDataFile(const std::string& path, std::size_t maxBytes = std::size_t{4} << 20);

// Parses JSON text; DataError("FILE: not valid JSON (...)") when it is not, or when it
// nests deeper than any of the game's files would (deep nesting costs stack elsewhere).
// quoteText false: the message never quotes the text near the fault (a file that may
// hold secrets).
nlohmann::json parseDataText(std::string_view text, const std::string& file, bool quoteText = true);

// One value of a parsed file, with the path that leads to it. Cheap to copy; it refers
// to the parsed document, which must outlive it.
class DataValue {
public:
    DataValue(const nlohmann::json& root, std::string file);

    const std::string& file() const { return *file_; }
    // "weapons[3].Shoot.fireRate"; empty at the top level.
    const std::string& path() const { return path_; }
    const nlohmann::json& raw() const { return *json_; }
    // Gives this value a name for the messages in place of its path ("weapon \"g3\"").
    void setLabel(std::string label) { path_ = std::move(label); }

    // The value as written, shortened for a message.
    std::string shown() const;
    // Throws DataError("FILE: PATH: what").
    [[noreturn]] void fail(const std::string& what) const;

    // ---- objects ----
    // The value must be an object (checked once, by the first of these).
    bool has(std::string_view key) const;
    // A member that must be there.
    DataValue operator[](std::string_view key) const;
    // A member that may be missing.
    std::optional<DataValue> find(std::string_view key) const;
    // Every member of the object, each counted as read.
    std::vector<std::pair<std::string, DataValue>> members() const;
    // Every member has been asked for (by [] or find, present or not, or by members());
    // else fails on the first one nobody asked for, listing the known ones.
    void done() const;

    // ---- lists ----
    std::vector<DataValue> list(std::size_t minSize, std::size_t maxSize) const;

    // ---- single values ----
    bool isNumber() const;
    bool isString() const;
    bool isBool() const;
    // A whole number in [min, max]; 8.5, 8.0, 1e300 and 2^40 are all refused for an int.
    int integer(int min, int max) const;
    // Any finite number in [min, max], then rounded to float.
    float number(float min, float max) const;
    bool flag() const;
    // minBytes to maxBytes bytes of text (the parser has checked it is UTF-8), no control
    // characters.
    std::string text(std::size_t minBytes, std::size_t maxBytes) const;
    // [x, y], each in [min, max].
    Vec2 point(float min, float max) const;

    // Shorthands for optional members: the fallback when the member is missing.
    int integer(std::string_view key, int min, int max, int fallback) const;
    float number(std::string_view key, float min, float max, float fallback) const;
    bool flag(std::string_view key, bool fallback) const;
    std::string text(std::string_view key, std::size_t minBytes, std::size_t maxBytes, std::string fallback) const;

private:
    DataValue(const nlohmann::json& j, std::shared_ptr<const std::string> file, std::string path);
    DataValue child(std::string_view key, const nlohmann::json& j) const;
    void needObject() const;
    [[noreturn]] void wrongType(const char* wanted) const;

    const nlohmann::json* json_;
    std::shared_ptr<const std::string> file_;
    std::string path_;
    // Members asked for; shared by copies of this value. Only objects have one.
    std::shared_ptr<std::set<std::string, std::less<>>> asked_;
};

}  // namespace engine
