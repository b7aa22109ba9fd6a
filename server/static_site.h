// SPDX-License-Identifier: MIT
#pragma once
// The files of one folder (the browser build's page) served as they are, for
// zamborel-server --web, so the page and the ranking share one address.
//
// Only regular files inside the folder are served: a path is percent-decoded, and one
// with a "." or ".." segment, a hidden name, a backslash or a NUL is refused; what is
// left must still lie inside the folder once links are followed. "/" is index.html.
// The type comes from the extension (the browser compiles .wasm only when it is said
// to be application/wasm). A client that takes gzip gets a "NAME.gz" beside a binary
// file (wasm, data, pictures) instead, when there is one at least as new; text goes
// out plain, for the service compresses text itself. Each file carries a tag made of
// its size and time, so a browser that has it already is told so in a few bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct SiteFile {
    int status = 200;             // 200, or 304 when the client's tag still holds
    std::string body;             // empty for 304
    std::string contentType;
    std::string contentEncoding;  // "gzip" or empty
    std::string etag;
};

class StaticSite {
public:
    // Throws std::runtime_error when the folder is not a readable folder.
    explicit StaticSite(const std::filesystem::path& folder);

    const std::filesystem::path& folder() const { return folder_; }

    // The file a GET of `target` (path and query, as requested) names; nullopt when it
    // names no file of the folder, so the caller can answer it otherwise.
    // `acceptEncoding` and `ifNoneMatch` are the request's headers of those names.
    std::optional<SiteFile> find(std::string_view target, std::string_view acceptEncoding = {},
                                 std::string_view ifNoneMatch = {}) const;

    // "text/html; charset=utf-8" for "index.html"..., application/octet-stream when unknown.
    static std::string typeOf(const std::filesystem::path& file);
    // The path of `target` inside the folder, checked as above; nullopt when refused.
    static std::optional<std::filesystem::path> relativePath(std::string_view target);
    // The client's list ("gzip, deflate, br" or "gzip;q=0") takes gzip.
    static bool takesGzip(std::string_view acceptEncoding);
    // Types the service compresses itself as they go out (text): a packed copy would
    // be packed twice.
    static bool compressedOnTheWay(std::string_view type);

private:
    std::filesystem::path folder_;  // canonical
};

}  // namespace server
