// SPDX-License-Identifier: MIT
#pragma once
// The settings of the outside services, from a JSON config file (--config, else the
// user's config folder), with secrets from the environment on top. Every key the file
// may hold is in one table with its kind; a key that is not there, a value of the wrong
// kind or shape is refused with one line naming the file and the key. Secrets are never
// printed, not even when they are the fault.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Config {
    std::string rankingDatabaseUrl;
    std::string rankingDatabaseSecret;
    std::string leaderboardServiceUrl;
    std::string leaderboardApiKey;
    std::string leaderboardBoardId;
    std::string shareStoreLink;
    std::string menuLinkUrl;  // the how-to-play link; empty: the page in the data folder
};

enum class ConfigKind {
    Text,    // a line of text
    Url,     // empty (not set), or an http:// or https:// address
    Link,    // empty (not set), or an http://, https:// or file:// address a browser opens
    Secret,  // a line of text never shown in any message
};

struct ConfigKey {
    const char* name;
    std::string Config::*member;
    ConfigKind kind;
};

// The table: a new key is one line here and a member of Config.
const std::vector<ConfigKey>& configKeys();

// Reads a JSON object of the keys above into config. Returns an error line naming the
// file and the fault, empty on success; on an error config is left as it was.
std::string loadConfig(const std::string& path, Config& config);
// The same for text already read; `file` names it in the messages.
std::string parseConfig(std::string_view text, const std::string& file, Config& config);
// Checks one value against its key's kind; an error text (without the file), or empty.
std::string checkConfigValue(const ConfigKey& key, const std::string& value);

// ZAMBOREL_RANKING_SECRET and ZAMBOREL_LEADERBOARD_API_KEY, when set, replace the file's.
void applyEnvironment(Config& config, const std::function<const char*(const char*)>& getenv);

}  // namespace app
