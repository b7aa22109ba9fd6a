// SPDX-License-Identifier: MIT
#pragma once
// The start-up cache: every picture and sound the game makes at start-up, written once
// to the player's cache folder and read back on the next launch instead of painted
// again. The file is keyed by the art's version (the painting and synthesis code, the
// file's own format and the build that wrote it): a different key is a stale file and
// is painted over. The file is outside input: everything in it is checked (magic, key,
// sizes within bounds, a checksum of the whole) before any of it is used, and anything
// wrong means "paint instead", never a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/art.h"
#include "content/sounds.h"

namespace content::art {

// Everything start-up makes, in the order it was made.
struct Made {
    std::vector<Picture> pictures;
    std::vector<PcmClip> sounds;
};

// This build's art version. Changes when any source of the painters or the sounds
// changes, when the cache format changes, and with the compiler, its optimisation and
// the C library (the same code may round a float differently under another).
std::uint64_t artKey();

// The file's name inside the cache folder.
inline constexpr const char* kCacheFileName = "art.cache";

// A 64-bit checksum of a byte range (not cryptographic: it catches damage, not forgery,
// which would need write access to the player's own cache).
std::uint64_t checksum(const std::uint8_t* data, std::size_t size, std::uint64_t seed = 0);

// The whole file as bytes, and back. decode fills `out` only when the bytes are a whole,
// undamaged cache of `key`; otherwise it says why in `why` and leaves `out` empty.
// The file is a header and the payload compressed (zstd); encode is frame(encodePayload).
// frame is empty when the payload is beyond the bounds a reader accepts.
std::vector<std::uint8_t> encode(const Made& made, std::uint64_t key);
std::vector<std::uint8_t> encodePayload(const Made& made);
std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& payload, std::uint64_t key);
enum class CacheState { Loaded, Missing, Stale, Damaged };
CacheState decode(const std::uint8_t* data, std::size_t size, std::uint64_t key, Made& out, std::string& why);

// Reads `file` (refusing a link or anything but a plain file of a bounded size).
CacheState readCache(const std::filesystem::path& file, std::uint64_t key, Made& out, std::string& why);
// Writes `file` whole or not at all: the bytes go to a new file beside it (never
// opened through a link), which then replaces it in one rename. Empty on success, else
// one line saying what failed.
std::string writeCache(const std::filesystem::path& file, const Made& made, std::uint64_t key);

// What start-up does with the cache: read it when it holds `key`, else paint and
// synthesise (on worker threads where there are any). `cacheFile` empty: no cache,
// always painted. `state` says which it was, `why` what was wrong with the file.
Made loadOrMake(const std::filesystem::path& cacheFile, std::uint64_t key, CacheState& state, std::string& why);

// A battle's painted map, kept beside the art as map-<key>.cache, where the key is the
// art's version and everything the look is made of: a look not seen before, or another
// version, finds no file and is painted (and then written). `folder` empty: painted.
// `state` says which it was, `why` what was wrong with a file that was refused.
Bitmap loadOrPaintMap(const MapLook& look, const std::filesystem::path& folder, CacheState& state,
                      std::string& why);
// The file loadOrPaintMap reads and writes for `look` in `folder`.
std::filesystem::path mapCacheFile(const MapLook& look, const std::filesystem::path& folder);

}  // namespace content::art
