// SPDX-License-Identifier: MIT
#include "server/keys.h"

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/file_io.h"
#include "engine/secret.h"

namespace server {

namespace fs = std::filesystem;

namespace {

// The keys from an existing file; `error` names the file (never its content) when it is
// not one.
KeptKeys readSecrets(const std::string& file, std::string& error, std::string& warning) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = file + ": not a ranking service key file (not a regular file); move it away to have a new one made";
        return {};
    }
    if ((st.st_mode & 077) != 0) {
        ::chmod(file.c_str(), 0600);
        warning = file + ": was readable by others; now by its owner only";
    }
    // A key file is a few dozen bytes: anything past 64 KB is not one.
    std::string text;
    if (const int err = engine::readFileWhole(file, text, std::size_t{64} << 10); err != 0) {
        error = file + ": cannot be read as a key file (" + std::generic_category().message(err) +
                "); move it away to have a new one made";
        return {};
    }
    // Parsed without exceptions: a parser's message would quote the text, a secret.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    auto key = [&j](const char* name) -> std::string {
        if (!j.is_object()) return {};
        auto it = j.find(name);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (KeptKeys s{key("secret"), key("apiKey")}; s.secret.size() >= 20 && s.apiKey.size() >= 20) return s;
    // Never echoed: the broken file may hold a secret.
    error = file + ": not a ranking service key file; move it away to have a new one made";
    return {};
}

}  // namespace

KeptKeys loadOrMakeKeys(const std::string& file, std::string& error, std::string& warning) {
    error.clear();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return readSecrets(file, error, warning);
    KeptKeys s;
    s.secret = engine::randomSecret();
    s.apiKey = engine::randomSecret();
    nlohmann::json j = {{"secret", s.secret}, {"apiKey", s.apiKey}};
    // Two copies starting together on a new data folder must agree on one pair of keys,
    // and a reader must never see half of one: the file is published only where none is
    // yet, whole, owner-only from its creation.
    engine::StagedWrite how;
    how.name = engine::StagedWrite::Name::Unique;
    how.mode = 0600;
    how.publish = engine::StagedWrite::Publish::OnlyIfAbsent;
    how.flushFolder = true;
    const engine::StagedResult written = engine::writeStaged(file, j.dump(2) + "\n", how);
    if (written.ok() && !written.alreadyThere) return s;
    // Another copy made them first: its keys are the ones kept.
    if (written.ok()) return readSecrets(file, error, warning);
    warning = file + ": cannot be written; the local ranking keeps its keys for this run only";
    return s;
}

}  // namespace server
