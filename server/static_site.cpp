// SPDX-License-Identifier: MIT
#include "server/static_site.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/url.h"

namespace server {

namespace fs = std::filesystem;

namespace {

// Turns the target of a request into one file of a fixed folder and returns its bytes with a type,
// an optional gzip encoding and a tag. StaticSite::find drives the rest: relativePath checks the
// target, the result is resolved against the folder and must still lie below it, and the type then
// decides whether a packed copy may stand in. The tag is compared before the body is read, so a
// 304 costs no read of the contents. The folder is resolved once, in the constructor, and every
// lookup depends on that resolved form.
bool readWhole(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    // Only the input is tested here. An empty file puts no characters into the string stream and
    // so marks that stream as failed, yet it is a good read with an empty body.
    if (in.bad()) return false;
    out = std::move(all).str();
    return true;
}

// The file's size and time, as a quoted tag; empty when it cannot be read.
std::string tagOf(const fs::path& file, const char* suffix) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return {};
    const auto time = fs::last_write_time(file, ec);
    if (ec) return {};
    const auto ticks = time.time_since_epoch().count();
    std::ostringstream tag;
    // std::hex stays in force for both numbers, so a file of 4096 bytes gets a tag that begins
    // with "1000-. The suffix goes inside the quotes and keeps a packed copy's tag apart from the
    // plain file's.
    tag << '"' << std::hex << size << '-' << static_cast<unsigned long long>(ticks) << suffix << '"';
    return tag.str();
}

}  // namespace

// The first item named gzip or * decides. In "deflate, gzip;q=0.5" the first item is passed over,
// and the value 0.5 of the second holds a digit above zero, so gzip is taken. An empty list takes
// nothing.
bool StaticSite::takesGzip(std::string_view accept) {
    std::size_t at = 0;
    while (at < accept.size()) {
        std::size_t end = accept.find(',', at);
        if (end == std::string_view::npos) end = accept.size();
        std::string_view item = accept.substr(at, end - at);
        at = end + 1;
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        std::string_view name = item.substr(0, item.find(';'));
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name != "gzip" && name != "*") continue;
        std::size_t q = item.find("q=");
        if (q != std::string_view::npos) {
            std::string_view value = item.substr(q + 2);
            if (!value.empty() && value.front() == '0' && value.find_first_of("123456789") == std::string_view::npos)
                return false;  // q=0, q=0.0: refused
        }
        return true;
    }
    return false;
}

// Looks for parts of the type, so a "; charset=utf-8" behind it does not matter, and
// application/manifest+json and image/svg+xml count as text too.
bool StaticSite::compressedOnTheWay(std::string_view type) {
    return type.rfind("text/", 0) == 0 || type.find("json") != std::string_view::npos ||
           type.find("javascript") != std::string_view::npos || type.find("svg") != std::string_view::npos;
}

namespace {

// The tag brings its own quotes, so a plain search finds it in a list of several or behind a W/
// prefix. The empty tag of an unreadable file is ruled out first, because an empty text is found
// in any list.
bool tagListed(std::string_view list, const std::string& tag) {
    if (list == "*") return true;
    return !tag.empty() && list.find(tag) != std::string_view::npos;
}

}  // namespace

StaticSite::StaticSite(const fs::path& folder) {
    std::error_code ec;
    // find compares this path with a canonical file path part by part, so it must be free of links
    // and ".." as well.
    folder_ = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(folder_, ec))
        throw std::runtime_error("'" + folder.string() + "' is not a folder that can be read");
}

std::string StaticSite::typeOf(const fs::path& file) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
    };
    // Only the last extension counts, and its case matters: "app.js.gz" has ".gz" and falls
    // through to the general type.
    const std::string ext = file.extension().string();
    for (auto& [e, type] : types)
        if (ext == e) return type;
    return "application/octet-stream";
}

std::optional<fs::path> StaticSite::relativePath(std::string_view target) {
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::string decoded;
    // Decoding comes before the split and the checks, so "%2e%2e" is seen as ".." and "%2F"
    // separates segments like a plain slash.
    if (!engine::percentDecode(path, decoded)) return std::nullopt;
    if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return std::nullopt;
    if (decoded == "/") return fs::path("index.html");
    fs::path out;
    std::size_t at = 1;
    // The <= gives a trailing slash one more round: for "/a/" the second round starts at 3, the
    // length, finds an empty segment and refuses the path.
    while (at <= decoded.size()) {
        std::size_t end = decoded.find('/', at);
        if (end == std::string::npos) end = decoded.size();
        std::string segment = decoded.substr(at, end - at);
        at = end + 1;
        // Empty (a doubled or trailing slash), ".", ".." and hidden names are never files here.
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        out /= segment;
    }
    return out;
}

std::optional<SiteFile> StaticSite::find(std::string_view target, std::string_view acceptEncoding,
                                         std::string_view ifNoneMatch) const {
    std::optional<fs::path> relative = relativePath(target);
    if (!relative) return std::nullopt;
    std::error_code ec;
    // Links are followed; what they lead to must still be inside the folder.
    fs::path file = fs::canonical(folder_ / *relative, ec);
    if (ec || !fs::is_regular_file(file, ec)) return std::nullopt;
    // Whole path components are compared, so a folder /srv/web does not let in /srv/web2/x, as a
    // comparison of text prefixes would. The folder itself is not accepted either.
    auto [end, rest] = std::mismatch(folder_.begin(), folder_.end(), file.begin(), file.end());
    if (end != folder_.end() || rest == file.end()) return std::nullopt;

    SiteFile out;
    out.contentType = typeOf(file);
    // The packed name is added to the resolved file, as in app.wasm to app.wasm.gz. The content
    // type stays that of the plain file, since gzip is told as an encoding.
    fs::path packed = file;
    packed += ".gz";
    fs::path chosen = file;
    if (!compressedOnTheWay(out.contentType) && takesGzip(acceptEncoding) && fs::is_regular_file(packed, ec) &&
        fs::last_write_time(packed, ec) >= fs::last_write_time(file, ec) && !ec) {
        chosen = packed;
        out.contentEncoding = "gzip";
    }
    out.etag = tagOf(chosen, out.contentEncoding.empty() ? "" : "-gz");
    if (!ifNoneMatch.empty() && tagListed(ifNoneMatch, out.etag)) {
        out.status = 304;
        return out;
    }
    if (!readWhole(chosen, out.body)) return std::nullopt;
    return out;
}

}  // namespace server
