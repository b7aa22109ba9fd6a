// SPDX-License-Identifier: MIT
#include "engine/data_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

namespace engine {

using nlohmann::json;

namespace {

// Deeper than any file of the game nests by far; a limit keeps a hostile file from
// costing unbounded stack in the code that walks or prints the document later.
constexpr std::size_t kMaxDepth = 64;

std::string errnoText(int err) { return std::generic_category().message(err); }

// A value from a file as a message shows it.
std::string formatNumber(double d) {
    char buf[40];
    // Nine significant digits show 0.1 as 0.1, not as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.9g", d);
    return buf;
}

// A bound, which is a float: as few digits as it was written with (0.05, not 0.0500000007).
std::string formatBound(float f) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
    return buf;
}

}  // namespace

// Returns the file's bytes unchanged or throws DataError. The checks use fstat on the open
// descriptor rather than the path, so they concern the very file that is then read, even if the
// path is replaced meanwhile.
std::string readDataFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking so that a pipe or a device in the file's place cannot hang the start;
    // only regular files are read at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message could overwrite errno.
        const int err = errno;
        if (err == ENOENT) throw DataError(path + ": no such file");
        throw DataError(path + ": cannot be read (" + errnoText(err) + ")");
    }
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw DataError(path + ": cannot be read (" + errnoText(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw DataError(path + ": is a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw DataError(path + ": is not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        throw DataError(path + ": is too large (" + std::to_string(st.st_size) + " bytes; at most " +
                        std::to_string(maxBytes) + ")");
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data arrived; trying again loses nothing.
            if (errno == EINTR) continue;
            throw DataError(path + ": cannot be read (" + errnoText(errno) + ")");
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (text.size() > maxBytes) throw DataError(path + ": is too large (at most " + std::to_string(maxBytes) + " bytes)");
    }
    return text;
}

json parseDataText(std::string_view text, const std::string& file, bool quoteText) {
    bool tooDeep = false;
    // A key given twice in one object would silently keep its last value: a hand edit
    // that looks applied and is not. Each open object keeps the keys it has seen.
    std::vector<std::set<std::string, std::less<>>> open;
    std::string twice;
    json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        if (static_cast<std::size_t>(depth) > kMaxDepth) tooDeep = true;
        if (event == json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == json::parse_event_t::key && !open.empty() && twice.empty()) {
            // Only the innermost open object is checked, so {"a":1,"b":{"a":2}} passes while
            // {"a":1,"a":2} is refused. The first repeated key is the one kept for the message.
            if (!open.back().insert(parsed.get<std::string>()).second) twice = parsed.get<std::string>();
        }
        // Returning false discards the value but does not stop the parser, so both faults are
        // tested after the parse. A syntax error further on throws first and is then the one
        // reported.
        return !tooDeep && twice.empty();
    };
    json j;
    try {
        j = json::parse(text.begin(), text.end(), check);
    } catch (const json::exception& e) {
        // A syntax error, or a number too large for a double (out_of_range).
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 3: ..." without the tag.
        if (auto at = what.find("] "); at != std::string::npos) what.erase(0, at + 2);
        // The parser ends with "; last read: '<the text before the fault>'".
        if (auto at = what.find("; last read: "); !quoteText && at != std::string::npos) what.erase(at);
        throw DataError(file + ": not valid JSON (" + what + ")");
    }
    if (tooDeep) throw DataError(file + ": not valid JSON (nested more than " + std::to_string(kMaxDepth) + " deep)");
    // dump quotes the key and escapes everything outside ASCII, with invalid UTF-8 replaced
    // instead of throwing. The cut at 80 characters bounds the message.
    if (!twice.empty())
        throw DataError(file + ": the key " +
                        (quoteText ? json(twice).dump(-1, ' ', true, json::error_handler_t::replace).substr(0, 80) : "") +
                        (quoteText ? " " : "") + "is given twice in one object; only one may stay");
    return j;
}

// ---- DataValue ----------------------------------------------------------------------

DataValue::DataValue(const json& root, std::string file)
    : DataValue(root, std::make_shared<const std::string>(std::move(file)), std::string()) {}

// Keeps a pointer into the parsed document, so the json must outlive each DataValue made from it.
// An object also gets a set of the keys asked for. It sits behind a shared pointer, so const
// methods can add to it and copies share it, but asking the parent for the same key again makes a
// value with a fresh set.
DataValue::DataValue(const json& j, std::shared_ptr<const std::string> file, std::string path)
    : json_(&j), file_(std::move(file)), path_(std::move(path)) {
    if (j.is_object()) asked_ = std::make_shared<std::set<std::string, std::less<>>>();
}

// Paths grow with dots for keys and brackets for list entries: "count" under "waves[2]" becomes
// "waves[2].count".
DataValue DataValue::child(std::string_view key, const json& j) const {
    return DataValue(j, file_, path_.empty() ? std::string(key) : path_ + "." + std::string(key));
}

std::string DataValue::shown() const {
    constexpr std::size_t kMax = 60;
    std::string s;
    if (json_->is_number_float()) {
        s = formatNumber(json_->get<double>());
    } else if (json_->is_object()) {
        s = json_->empty() ? "{}" : "an object";
    } else if (json_->is_array()) {
        s = json_->empty() ? "[]" : "a list of " + std::to_string(json_->size());
    } else {
        // Scalars only here, so dump() cannot recurse.
        s = json_->dump(-1, ' ', true, json::error_handler_t::replace);
    }
    // A longer text keeps 57 characters and gains three dots, 60 in all. The dumped text is pure
    // ASCII, so the cut cannot split a UTF-8 character.
    if (s.size() > kMax) s = s.substr(0, kMax - 3) + "...";
    return s;
}

// Always throws, and callers rely on it: integer ends in this call with no return after it. The
// message reads file, path, then fault; the path is left out at the root.
void DataValue::fail(const std::string& what) const {
    throw DataError(*file_ + ": " + (path_.empty() ? std::string() : path_ + ": ") + what);
}

void DataValue::wrongType(const char* wanted) const { fail(std::string("must be ") + wanted + ", not " + shown()); }

void DataValue::needObject() const {
    if (!json_->is_object()) wrongType("an object");
}

bool DataValue::has(std::string_view key) const {
    needObject();
    // needObject has passed, so the constructor made this set. The key is recorded even when it is
    // absent, which lets done list it among the expected ones.
    asked_->emplace(key);
    return json_->contains(key);
}

DataValue DataValue::operator[](std::string_view key) const {
    needObject();
    asked_->emplace(key);
    auto it = json_->find(key);
    if (it == json_->end()) fail("needs \"" + std::string(key) + "\"");
    return child(key, *it);
}

// Only an absent key gives nullopt; a key set to null is present and comes back as a value.
std::optional<DataValue> DataValue::find(std::string_view key) const {
    needObject();
    asked_->emplace(key);
    auto it = json_->find(key);
    if (it == json_->end()) return std::nullopt;
    return child(key, *it);
}

// Marks each key as asked for, so done on the same value then finds nothing unknown. This suits
// objects whose keys are themselves data.
std::vector<std::pair<std::string, DataValue>> DataValue::members() const {
    needObject();
    std::vector<std::pair<std::string, DataValue>> out;
    for (auto it = json_->begin(); it != json_->end(); ++it) {
        asked_->emplace(it.key());
        out.emplace_back(it.key(), child(it.key(), it.value()));
    }
    return out;
}

// Call it after all fields have been asked for, has and find included, since it throws on the
// first key nobody asked about. With "speed" and "count" asked for, a stray "sped" fails with
// "(expected: count, speed)", in the set's sorted order. Nested objects are not searched; each
// needs its own call.
void DataValue::done() const {
    needObject();
    for (auto it = json_->begin(); it != json_->end(); ++it) {
        if (asked_->count(it.key()) != 0) continue;
        std::string known;
        for (const std::string& k : *asked_) known += (known.empty() ? "" : ", ") + k;
        DataValue unknown = child(it.key(), it.value());
        unknown.fail("unknown field" + (known.empty() ? std::string(" (none is expected here)")
                                                      : " (expected: " + known + ")"));
    }
}

// Both limits are inclusive, and equal ones demand an exact size. The entries carry their index in
// the path, counted from 0.
std::vector<DataValue> DataValue::list(std::size_t minSize, std::size_t maxSize) const {
    if (!json_->is_array()) wrongType("a list");
    const std::size_t n = json_->size();
    if (n < minSize || n > maxSize) {
        std::string range = minSize == maxSize ? std::to_string(minSize)
                                               : std::to_string(minSize) + " to " + std::to_string(maxSize);
        fail("must hold " + range + " entries, not " + std::to_string(n));
    }
    std::vector<DataValue> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(DataValue((*json_)[i], file_, path_ + "[" + std::to_string(i) + "]"));
    return out;
}

bool DataValue::isNumber() const { return json_->is_number(); }
bool DataValue::isString() const { return json_->is_string(); }
bool DataValue::isBool() const { return json_->is_boolean(); }

int DataValue::integer(int min, int max) const {
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    // Compared in 64 bits before any narrowing: a value past 32 bits is refused, not wrapped.
    if (json_->is_number_unsigned()) {
        const auto v = json_->get<std::uint64_t>();
        // The test for max >= 0 must come first: a max of -1 cast to 64 unsigned bits would be the
        // largest value and let any number through. Once v is at most max, the cast to signed is
        // exact.
        if (max >= 0 && v <= static_cast<std::uint64_t>(max) && static_cast<std::int64_t>(v) >= min)
            return static_cast<int>(v);
    } else if (json_->is_number_integer()) {
        // The parser stores whole numbers without a minus sign as unsigned, so negative ones
        // arrive here. One written as 3.0 is a float, matches neither branch and is refused.
        const auto v = json_->get<std::int64_t>();
        if (v >= min && v <= max) return static_cast<int>(v);
    }
    fail("must be " + range + ", not " + shown());
}

float DataValue::number(float min, float max) const {
    if (!json_->is_number()) wrongType(("a number from " + formatBound(min) + " to " + formatBound(max)).c_str());
    const auto v = json_->get<double>();
    // NaN makes both comparisons false, so finiteness needs its own test.
    if (!std::isfinite(v) || v < static_cast<double>(min) || v > static_cast<double>(max))
        fail("must be a number from " + formatBound(min) + " to " + formatBound(max) + ", not " + shown());
    // In range, so the rounding to float cannot overflow.
    return static_cast<float>(v);
}

bool DataValue::flag() const {
    if (!json_->is_boolean()) wrongType("true or false");
    return json_->get<bool>();
}

std::string DataValue::text(std::size_t minBytes, std::size_t maxBytes) const {
    if (!json_->is_string()) wrongType("a string");
    const auto& s = json_->get_ref<const std::string&>();
    if (s.size() < minBytes || s.size() > maxBytes)
        fail(minBytes > 0 && s.empty() ? std::string("must not be empty")
                                       : "must be at most " + std::to_string(maxBytes) + " bytes long, not " +
                                             std::to_string(s.size()));
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as control characters.
    for (char ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) fail("must not hold control characters");
    return s;
}

Vec2 DataValue::point(float min, float max) const {
    // list refuses anything but exactly two entries, so both indices below exist; x and y share
    // the same bounds.
    std::vector<DataValue> xy = list(2, 2);
    return {xy[0].number(min, max), xy[1].number(min, max)};
}

// The fallback stands in only for an absent key and is not checked against the range. A value that
// is present but null, of the wrong type or out of range still throws. The other overloads with a
// fallback work the same way.
int DataValue::integer(std::string_view key, int min, int max, int fallback) const {
    auto v = find(key);
    return v ? v->integer(min, max) : fallback;
}

float DataValue::number(std::string_view key, float min, float max, float fallback) const {
    auto v = find(key);
    return v ? v->number(min, max) : fallback;
}

bool DataValue::flag(std::string_view key, bool fallback) const {
    auto v = find(key);
    return v ? v->flag() : fallback;
}

std::string DataValue::text(std::string_view key, std::size_t minBytes, std::size_t maxBytes,
                            std::string fallback) const {
    auto v = find(key);
    return v ? v->text(minBytes, maxBytes) : fallback;
}

}  // namespace engine
