// SPDX-License-Identifier: MIT
#include "app/config.h"

#include <nlohmann/json.hpp>

#include "engine/data_reader.h"
#include "engine/url.h"

namespace app {

// Turns a JSON object of string settings into a Config and refuses bad input with a message
// instead of an exception. One table ties each JSON name to a Config member and a kind; parsing
// looks names up in it, and the kind decides which checks a value gets and whether an error may
// show it. An empty returned string means success. Environment values are laid over the result by
// a separate call, so they win only when it comes after loading.
const std::vector<ConfigKey>& configKeys() {
    static const std::vector<ConfigKey> keys = {
        {"rankingDatabaseUrl", &Config::rankingDatabaseUrl, ConfigKind::Url},
        {"rankingDatabaseSecret", &Config::rankingDatabaseSecret, ConfigKind::Secret},
        {"leaderboardServiceUrl", &Config::leaderboardServiceUrl, ConfigKind::Url},
        {"leaderboardApiKey", &Config::leaderboardApiKey, ConfigKind::Secret},
        {"leaderboardBoardId", &Config::leaderboardBoardId, ConfigKind::Text},
        {"shareStoreLink", &Config::shareStoreLink, ConfigKind::Url},
        {"menuLinkUrl", &Config::menuLinkUrl, ConfigKind::Link},
    };
    return keys;
}

namespace {

constexpr std::size_t kMaxValueBytes = 2048;

// A string shorter than the prefix compares unequal, so no length check is needed first.
bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// http:// or https:// and then a host.
bool webAddress(const std::string& s) {
    const std::size_t at = startsWith(s, "https://") ? 8 : startsWith(s, "http://") ? 7 : 0;
    return at != 0 && s.size() > at && s[at] != '/';
}

}  // namespace

std::string checkConfigValue(const ConfigKey& key, const std::string& value) {
    // An address is shown as it may be logged: a password in it ("https://u:pw@host")
    // or a key in its query is never echoed.
    const std::string quotable = key.kind == ConfigKind::Url || key.kind == ConfigKind::Link ? engine::redactUrl(value) : value;
    // Escaping to ASCII comes before the cut to 80, so the cut cannot split a multi-byte
    // character.
    const std::string shown = key.kind == ConfigKind::Secret ? std::string()
                                                             : ", not " + nlohmann::json(quotable).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace).substr(0, 80);
    if (value.size() > kMaxValueBytes)
        return "'" + std::string(key.name) + "' must be at most " + std::to_string(kMaxValueBytes) + " bytes long";
    for (char ch : value) {
        // Where plain char is signed, UTF-8 bytes from 0x80 up would be negative and be refused as
        // control characters.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return "'" + std::string(key.name) + "' must not hold control characters";
        if ((key.kind == ConfigKind::Url || key.kind == ConfigKind::Link) && c == ' ')
            return "'" + std::string(key.name) + "' must be a web address without spaces" + shown;
    }
    // An empty address passes, so a key can be present yet left blank.
    if (key.kind == ConfigKind::Url && !value.empty() && !webAddress(value))
        return "'" + std::string(key.name) + "' must be an http:// or https:// address" + shown;
    // file:/// names a page on this machine, as the game's own how-to-play page is.
    if (key.kind == ConfigKind::Link && !value.empty() && !webAddress(value) &&
        !(startsWith(value, "file:///") && value.size() > 8))
        return "'" + std::string(key.name) + "' must be an http://, https:// or file:/// address" + shown;
    return {};
}

std::string loadConfig(const std::string& path, Config& config) {
    std::string text;
    try {
        text = engine::readDataFile(path, std::size_t{1} << 20);
    } catch (const engine::DataError& e) {
        return e.what();
    }
    return parseConfig(text, path, config);
}

std::string parseConfig(std::string_view text, const std::string& path, Config& config) {
    // Starting from a copy keeps the current values of keys the text leaves out, and an error
    // halfway through changes nothing for the caller.
    Config read = config;
    try {
        // A parse error never quotes the text: it may be a secret's.
        const nlohmann::json j = engine::parseDataText(text, path, /*quoteText=*/false);
        if (!j.is_object()) return path + ": the config must be a JSON object";
        for (auto& [name, value] : j.items()) {
            const ConfigKey* key = nullptr;
            for (const ConfigKey& k : configKeys())
                if (name == k.name) key = &k;
            if (!key) {
                std::string known;
                for (const ConfigKey& k : configKeys()) known += (known.empty() ? "" : ", ") + std::string(k.name);
                // The value is not shown: the key may be a misspelt secret.
                std::string shown = nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
                // Drops the quotes that dump puts around a string; there are always two, so the
                // length cannot underflow.
                shown = shown.substr(1, shown.size() - 2);
                if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
                return path + ": unknown key '" + shown + "' (known: " + known + ")";
            }
            // Must come before get_ref, which throws a type error that the DataError handler below
            // would not catch.
            if (!value.is_string()) return path + ": '" + name + "' must be a string";
            const auto& valueText = value.get_ref<const std::string&>();
            if (std::string fault = checkConfigValue(*key, valueText); !fault.empty()) return path + ": " + fault;
            read.*(key->member) = valueText;
        }
    } catch (const engine::DataError& e) {
        return e.what();
    }
    config = read;
    return {};
}

// A null result keeps the configured value, while a variable set to empty replaces it with an
// empty string.
void applyEnvironment(Config& config, const std::function<const char*(const char*)>& getenv) {
    if (const char* s = getenv("ZAMBOREL_RANKING_SECRET")) config.rankingDatabaseSecret = s;
    if (const char* s = getenv("ZAMBOREL_LEADERBOARD_API_KEY")) config.leaderboardApiKey = s;
}

}  // namespace app
