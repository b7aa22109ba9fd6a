// SPDX-License-Identifier: MIT
#include "content/art_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <bit>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <zstd.h>
#endif

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

// ZB_ART_SOURCES_HASH: a digest of every source the pictures and sounds come from,
// made by the build whenever one of them changes.
#include "content/art_version.h"
#include "engine/file_io.h"

namespace content::art {

namespace fs = std::filesystem;

namespace {

// The file's layout version: bump it with any change to what encode() writes.
// 2: the payload is one zstd frame (a fifth of the size: the pictures are mostly flat
// colour and transparent surround), the header names its compressed size.
constexpr std::uint32_t kFormat = 2;
constexpr char kMagic[8] = {'Z', 'B', 'A', 'R', 'T', 'C', 'C', '\x1a'};
// magic 8, format 4, compressed size 4, key 8, payload size 8, checksum 8 (of the
// payload as it decompresses).
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;
// zstd's own default: most of the size for a fraction of the time of the higher
// levels, so a first launch's write does not hold its exit.
constexpr int kZstdLevel = 3;

// Bounds well above what the game paints (221 pictures, 13 MB; 13 sounds, 4 MB), so
// a damaged count or size is refused before it can ask for memory.
constexpr std::uint64_t kMaxPayload = 256ull << 20;
constexpr std::uint32_t kMaxPictures = 4096;
constexpr std::uint32_t kMaxSounds = 256;
constexpr std::uint32_t kMaxName = 256;
constexpr std::int32_t kMaxSide = 8192;
constexpr std::int32_t kMaxRate = 192000;

constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kP3 = 0x165667B19E3779F9ull;

std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// ---- writing ----------------------------------------------------------------------

struct Writer {
    std::vector<std::uint8_t> bytes;
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// ---- the checksum ----------------------------------------------------------------

// 32 bytes at a time in four lanes, the tail byte by byte: the same value whether the
// bytes come at once or in pieces.
class Hasher {
public:
    explicit Hasher(std::uint64_t seed) : lane_{seed + kP1 + kP2, seed + kP2, seed, seed - kP1} {}

    void update(const std::uint8_t* data, std::size_t n) {
        total_ += n;
        if (held_ > 0) {
            const std::size_t k = std::min(n, sizeof block_ - held_);
            std::memcpy(block_ + held_, data, k);
            held_ += k;
            data += k;
            n -= k;
            if (held_ < sizeof block_) return;
            round(block_);
            held_ = 0;
        }
        for (; n >= 32; data += 32, n -= 32) round(data);
        std::memcpy(block_, data, n);
        held_ = n;
    }

    std::uint64_t finish() const {
        std::uint64_t h = rotl(lane_[0], 1) + rotl(lane_[1], 7) + rotl(lane_[2], 12) + rotl(lane_[3], 18);
        for (std::size_t i = 0; i < held_; ++i) h = rotl(h ^ (block_[i] * kP3), 11) * kP1;
        h ^= total_;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    void round(const std::uint8_t* p) {
        for (std::size_t l = 0; l < 4; ++l) lane_[l] = rotl(lane_[l] + load64(p + 8 * l) * kP2, 31) * kP1;
    }
    std::uint64_t lane_[4];
    std::uint8_t block_[32] = {};
    std::size_t held_ = 0;
    std::uint64_t total_ = 0;
};

// ---- reading ----------------------------------------------------------------------

// The payload's bytes in order, from memory or from the file, each one counted into
// the checksum as it passes and none beyond the size the header gave. After the first
// short read everything reads as zero and ok() is false, so a parse tests once per
// record, not once per field; sizes are checked against what is left before anything
// is allocated for them.
class Source {
public:
    Source(std::uint64_t size, std::uint64_t seed) : left_(size), hash_(seed) {}
    virtual ~Source() = default;

    bool ok() const { return ok_; }
    std::uint64_t left() const { return left_; }
    std::uint64_t sum() const { return hash_.finish(); }

    bool bytes(std::uint8_t* out, std::size_t n) {
        if (!ok_ || left_ < n || !pull(out, n)) return ok_ = false;
        hash_.update(out, n);
        left_ -= n;
        return true;
    }
    std::uint32_t u32() {
        std::uint8_t b[4] = {};
        if (!bytes(b, 4)) return 0;
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::uint8_t u8() {
        std::uint8_t b = 0;
        return bytes(&b, 1) ? b : 0;
    }
    std::int32_t i32() {
        std::uint32_t u = u32();
        std::int32_t v = 0;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    float f32() {
        std::uint32_t u = u32();
        float v = 0.0f;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    bool text(std::string& out) {
        const std::uint32_t n = u32();
        if (n == 0 || n > kMaxName || n > left_) return ok_ = false;
        out.resize(n);
        return bytes(reinterpret_cast<std::uint8_t*>(out.data()), n);
    }

protected:
    virtual bool pull(std::uint8_t* out, std::size_t n) = 0;

private:
    std::uint64_t left_;
    Hasher hash_;
    bool ok_ = true;
};

// The payload as it comes out of the file's zstd frame, decompressed piece by piece
// straight into the pictures' own memory: the file is never held whole beside the
// pictures made from it. refill() hands in the compressed bytes.
class ZstdSource : public Source {
public:
    ZstdSource(std::uint64_t size, std::uint64_t seed) : Source(size, seed) {
#ifndef __EMSCRIPTEN__
        ctx_ = ZSTD_createDCtx();
#endif
    }
    ~ZstdSource() override {
#ifndef __EMSCRIPTEN__
        ZSTD_freeDCtx(ctx_);
#endif
    }
    ZstdSource(const ZstdSource&) = delete;
    ZstdSource& operator=(const ZstdSource&) = delete;

    // The frame ended, and with it the compressed bytes: nothing decompresses past the
    // payload and nothing is left over after the frame.
    bool drained() {
#ifdef __EMSCRIPTEN__
        return false;
#else
        while (!ended_) {
            std::uint8_t extra = 0;
            ZSTD_outBuffer o{&extra, 1, 0};
            if (in_.pos == in_.size && !refill(in_)) return false;
            const std::size_t r = ZSTD_decompressStream(ctx_, &o, &in_);
            if (ZSTD_isError(r) || o.pos > 0) return false;
            ended_ = r == 0;
        }
        return in_.pos == in_.size && inputDone();
#endif
    }

protected:
#ifndef __EMSCRIPTEN__
    // More compressed bytes into `in` (its pos at 0); false at the end of them.
    virtual bool refill(ZSTD_inBuffer& in) = 0;
    ZSTD_inBuffer in_{nullptr, 0, 0};
#endif
    // No compressed byte is left to hand in.
    virtual bool inputDone() const = 0;

private:
    bool pull(std::uint8_t* out, std::size_t n) override {
#ifdef __EMSCRIPTEN__
        (void)out;
        (void)n;
        return false;
#else
        if (!ctx_) return false;
        ZSTD_outBuffer o{out, n, 0};
        while (o.pos < o.size) {
            if (ended_) return false;  // the frame ended before the payload did
            if (in_.pos == in_.size && !refill(in_)) return false;
            const std::size_t r = ZSTD_decompressStream(ctx_, &o, &in_);
            if (ZSTD_isError(r)) return false;
            ended_ = r == 0;
        }
        return true;
#endif
    }
#ifndef __EMSCRIPTEN__
    ZSTD_DCtx* ctx_ = nullptr;
#endif
    bool ended_ = false;
};

class MemorySource final : public ZstdSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t compressed, std::uint64_t size, std::uint64_t seed)
        : ZstdSource(size, seed) {
#ifndef __EMSCRIPTEN__
        in_ = {data, compressed, 0};
#else
        (void)data;
        (void)compressed;
#endif
    }

private:
#ifndef __EMSCRIPTEN__
    bool refill(ZSTD_inBuffer&) override { return false; }
#endif
    bool inputDone() const override { return true; }
};

bool readAll(int fd, std::uint8_t* out, std::size_t n);

class FileSource final : public ZstdSource {
public:
    FileSource(int fd, std::uint64_t compressed, std::uint64_t size, std::uint64_t seed)
        : ZstdSource(size, seed), fd_(fd), compressedLeft_(compressed) {}

private:
#ifndef __EMSCRIPTEN__
    bool refill(ZSTD_inBuffer& in) override {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), compressedLeft_));
        if (n == 0 || !readAll(fd_, buffer_.data(), n)) return false;
        compressedLeft_ -= n;
        in = {buffer_.data(), n, 0};
        return true;
    }
#endif
    bool inputDone() const override { return compressedLeft_ == 0; }
    int fd_;
    std::uint64_t compressedLeft_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(128 * 1024);
};

bool finiteIn(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The payload: the pictures, then the sounds. False (and `why`) at the first thing
// out of bounds; `out` is only filled by the caller once all of it read well.
bool parsePayload(Source& r, Made& out, std::string& why) {
    const std::uint32_t pictures = r.u32();
    if (!r.ok() || pictures > kMaxPictures) {
        why = "picture count out of bounds";
        return false;
    }
    out.pictures.reserve(pictures);
    for (std::uint32_t i = 0; i < pictures; ++i) {
        Picture p;
        if (!r.text(p.name)) {
            why = "picture " + std::to_string(i) + ": bad name";
            return false;
        }
        const std::int32_t w = r.i32(), h = r.i32();
        p.pixelsPerUnit = r.f32();
        p.pivotX = r.f32();
        p.pivotY = r.f32();
        p.sliceLeft = r.i32();
        p.sliceRight = r.i32();
        p.sliceTop = r.i32();
        p.sliceBottom = r.i32();
        if (!r.ok() || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
            why = "picture '" + p.name + "': size out of bounds";
            return false;
        }
        if (!finiteIn(p.pixelsPerUnit, 1e-3f, 1e6f) || !finiteIn(p.pivotX, -16.0f, 16.0f) ||
            !finiteIn(p.pivotY, -16.0f, 16.0f)) {
            why = "picture '" + p.name + "': scale or pivot out of bounds";
            return false;
        }
        for (std::int32_t s : {p.sliceLeft, p.sliceRight, p.sliceTop, p.sliceBottom})
            if (s < 0 || s > kMaxSide) {
                why = "picture '" + p.name + "': border out of bounds";
                return false;
            }
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
        if (bytes > r.left()) {
            why = "picture '" + p.name + "': pixels cut short";
            return false;
        }
        p.bitmap.width = w;
        p.bitmap.height = h;
        p.bitmap.rgba.resize(bytes);
        if (!r.bytes(p.bitmap.rgba.data(), bytes)) {
            why = "picture '" + p.name + "': pixels cut short";
            return false;
        }
        out.pictures.push_back(std::move(p));
    }
    const std::uint32_t sounds = r.u32();
    if (!r.ok() || sounds > kMaxSounds) {
        why = "sound count out of bounds";
        return false;
    }
    out.sounds.reserve(sounds);
    for (std::uint32_t i = 0; i < sounds; ++i) {
        PcmClip c;
        if (!r.text(c.name)) {
            why = "sound " + std::to_string(i) + ": bad name";
            return false;
        }
        c.sampleRate = r.i32();
        const std::uint8_t loop = r.u8();
        const std::uint32_t count = r.u32();
        if (!r.ok() || c.sampleRate < 1 || c.sampleRate > kMaxRate || loop > 1) {
            why = "sound '" + c.name + "': rate or loop out of bounds";
            return false;
        }
        c.loop = loop == 1;
        if (static_cast<std::uint64_t>(count) * 2u > r.left()) {
            why = "sound '" + c.name + "': samples cut short";
            return false;
        }
        c.samples.resize(count);
        if (!r.bytes(reinterpret_cast<std::uint8_t*>(c.samples.data()), static_cast<std::size_t>(count) * 2u)) {
            why = "sound '" + c.name + "': samples cut short";
            return false;
        }
        // Stored little-endian.
        if constexpr (std::endian::native == std::endian::big)
            for (std::int16_t& v : c.samples) {
                std::uint16_t u = 0;
                std::memcpy(&u, &v, sizeof u);
                u = static_cast<std::uint16_t>((u >> 8) | (u << 8));
                std::memcpy(&v, &u, sizeof u);
            }
        out.sounds.push_back(std::move(c));
    }
    if (r.left() != 0) {
        why = "bytes left over after the last sound";
        return false;
    }
    return true;
}

std::string errnoText(int e) { return std::error_code(e, std::generic_category()).message(); }


bool readAll(int fd, std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

std::uint64_t checksum(const std::uint8_t* data, std::size_t size, std::uint64_t seed) {
    Hasher h(seed);
    h.update(data, size);
    return h.finish();
}

std::uint64_t artKey() {
    std::string build = ZB_ART_SOURCES_HASH;
    build += "|format " + std::to_string(kFormat);
#if defined(__VERSION__)
    build += "|compiler " __VERSION__;
#endif
#if defined(__OPTIMIZE__)
    build += "|optimised";
#endif
#if defined(__FAST_MATH__)
    build += "|fast-math";
#endif
#if defined(__FMA__)
    build += "|fma";
#endif
#if defined(__GLIBC__)
    build += std::string("|glibc ") + gnu_get_libc_version();
#endif
    build += "|pointer " + std::to_string(sizeof(void*));
    return checksum(reinterpret_cast<const std::uint8_t*>(build.data()), build.size(), 0x5a414d424f52454cull);
}

std::vector<std::uint8_t> encodePayload(const Made& made) {
    Writer w;
    std::size_t need = 8;
    for (const Picture& p : made.pictures) need += 48 + p.name.size() + p.bitmap.rgba.size();
    for (const PcmClip& c : made.sounds) need += 16 + c.name.size() + c.samples.size() * 2;
    w.bytes.reserve(need);
    w.u32(static_cast<std::uint32_t>(made.pictures.size()));
    for (const Picture& p : made.pictures) {
        w.text(p.name);
        w.i32(p.bitmap.width);
        w.i32(p.bitmap.height);
        w.f32(p.pixelsPerUnit);
        w.f32(p.pivotX);
        w.f32(p.pivotY);
        w.i32(p.sliceLeft);
        w.i32(p.sliceRight);
        w.i32(p.sliceTop);
        w.i32(p.sliceBottom);
        w.bytes.insert(w.bytes.end(), p.bitmap.rgba.begin(), p.bitmap.rgba.end());
    }
    w.u32(static_cast<std::uint32_t>(made.sounds.size()));
    for (const PcmClip& c : made.sounds) {
        w.text(c.name);
        w.i32(c.sampleRate);
        w.u8(c.loop ? 1 : 0);
        w.u32(static_cast<std::uint32_t>(c.samples.size()));
        for (std::int16_t s : c.samples) {
            std::uint16_t u = 0;
            std::memcpy(&u, &s, sizeof u);
            w.u8(static_cast<std::uint8_t>(u & 0xff));
            w.u8(static_cast<std::uint8_t>(u >> 8));
        }
    }
    return std::move(w.bytes);
}

std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& payload, std::uint64_t key) {
#ifdef __EMSCRIPTEN__
    (void)payload;
    (void)key;
    return {};
#else
    if (payload.size() > kMaxPayload) return {};
    std::vector<std::uint8_t> out(kHeaderSize + ZSTD_compressBound(payload.size()));
    const std::size_t packed =
        ZSTD_compress(out.data() + kHeaderSize, out.size() - kHeaderSize, payload.data(), payload.size(), kZstdLevel);
    if (ZSTD_isError(packed) || packed > std::numeric_limits<std::uint32_t>::max()) return {};
    out.resize(kHeaderSize + packed);
    Writer head;
    head.bytes.assign(kMagic, kMagic + 8);
    head.u32(kFormat);
    head.u32(static_cast<std::uint32_t>(packed));
    head.u64(key);
    head.u64(payload.size());
    head.u64(checksum(payload.data(), payload.size(), key));
    std::copy(head.bytes.begin(), head.bytes.end(), out.begin());
    return out;
#endif
}

std::vector<std::uint8_t> encode(const Made& made, std::uint64_t key) { return frame(encodePayload(made), key); }

namespace {

// The payload through `source`, accepted only when all of it parsed and its checksum
// is the header's.
CacheState takePayload(ZstdSource& source, std::uint64_t sum, Made& out, std::string& why) {
    Made made;
    if (!parsePayload(source, made, why)) {
        // A frame that cannot be decompressed shows as a payload cut short.
        return CacheState::Damaged;
    }
    if (source.sum() != sum) {
        why = "checksum mismatch";
        return CacheState::Damaged;
    }
    if (!source.drained()) {
        why = "the compressed payload runs on past its end";
        return CacheState::Damaged;
    }
    out = std::move(made);
    return CacheState::Loaded;
}

// The header alone: whether the rest is worth reading, and how long it must be.
CacheState checkHeader(const std::uint8_t* data, std::size_t size, std::uint64_t key, std::uint64_t& payload,
                       std::uint64_t& packed, std::uint64_t& sum, std::string& why) {
    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        why = "not a cache file";
        return CacheState::Damaged;
    }
    const std::uint32_t format = static_cast<std::uint32_t>(load64(data + 8) & 0xffffffffu);
    packed = load64(data + 8) >> 32;
    const std::uint64_t fileKey = load64(data + 16);
    payload = load64(data + 24);
    sum = load64(data + 32);
    if (format != kFormat) {
        why = "written in format " + std::to_string(format) + ", this build reads " + std::to_string(kFormat);
        return CacheState::Stale;
    }
    if (fileKey != key) {
        why = "made by another version of the art";
        return CacheState::Stale;
    }
    if (payload > kMaxPayload) {
        why = "size out of bounds";
        return CacheState::Damaged;
    }
    return CacheState::Loaded;
}

}  // namespace

CacheState decode(const std::uint8_t* data, std::size_t size, std::uint64_t key, Made& out, std::string& why) {
    out = {};
    std::uint64_t payload = 0, packed = 0, sum = 0;
    CacheState head = checkHeader(data, size, key, payload, packed, sum, why);
    if (head != CacheState::Loaded) return head;
    if (size - kHeaderSize != packed) {
        why = "cut short or run on: " + std::to_string(size - kHeaderSize) + " bytes after the header, " +
              std::to_string(packed) + " expected";
        return CacheState::Damaged;
    }
    MemorySource source(data + kHeaderSize, static_cast<std::size_t>(packed), payload, key);
    return takePayload(source, sum, out, why);
}

CacheState readCache(const fs::path& file, std::uint64_t key, Made& out, std::string& why) {
    out = {};
    engine::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        if (errno == ENOENT) return CacheState::Missing;
        why = errno == ELOOP ? "a link, not a file" : errnoText(errno);
        return CacheState::Damaged;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a plain file";
        return CacheState::Damaged;
    }
    if (st.st_size < static_cast<off_t>(kHeaderSize) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxPayload + kHeaderSize) {
        why = "size out of bounds (" + std::to_string(static_cast<long long>(st.st_size)) + " bytes)";
        return CacheState::Damaged;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    std::uint8_t header[kHeaderSize];
    if (!readAll(fd.get(), header, kHeaderSize)) {
        why = "cannot read the header";
        return CacheState::Damaged;
    }
    // A stale file is known by its header: the rest is not read for nothing.
    std::uint64_t payload = 0, packed = 0, sum = 0;
    if (CacheState head = checkHeader(header, kHeaderSize, key, payload, packed, sum, why);
        head != CacheState::Loaded)
        return head;
    if (size - kHeaderSize != packed) {
        why = "cut short or run on: " + std::to_string(size - kHeaderSize) + " bytes after the header, " +
              std::to_string(packed) + " expected";
        return CacheState::Damaged;
    }
    // Read piece by piece straight into the pictures (not mapped: a file cut short by
    // someone else under a map would end the program at the first page past its end).
    FileSource source(fd.get(), packed, payload, key);
    return takePayload(source, sum, out, why);
}

std::string writeCache(const fs::path& file, const Made& made, std::uint64_t key) {
    // Staged files of launches that died writing; a young one may be a launch writing now.
    engine::removeStaged(file, std::chrono::minutes(10));
    const std::vector<std::uint8_t> bytes = encode(made, key);
    if (bytes.empty()) return "cannot write " + file.string() + ": the payload cannot be compressed";
    engine::StagedWrite how;
    how.name = engine::StagedWrite::Name::Unique;  // two launches may write at once
    // No flush to the disk: a file cut short by a crash fails its checksum and is
    // painted over, so the launch does not wait on the disk for it.
    how.flushFile = false;
    return engine::writeStaged(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), how)
        .text();
}

Made loadOrMake(const fs::path& cacheFile, std::uint64_t key, CacheState& state, std::string& why) {
    Made made;
    why.clear();
    state = CacheState::Missing;
    if (!cacheFile.empty()) {
        state = readCache(cacheFile, key, made, why);
        if (state == CacheState::Loaded) return made;
    }
    auto sounds = aside([] { return synthesizeSounds(); });
    made.pictures = paintAll();
    made.sounds = sounds.get();
    return made;
}

namespace {

// Every field of the look, in a fixed order, hashed with the art's version.
std::uint64_t mapKey(const MapLook& look) {
    Writer w;
    w.f32(look.worldWidth);
    w.f32(look.worldHeight);
    w.f32(look.pixelsPerUnit);
    w.f32(look.roadWidth);
    w.u32(look.seed);
    w.i32(look.theme);
    w.u32(static_cast<std::uint32_t>(look.roads.size()));
    for (const auto& road : look.roads) {
        w.u32(static_cast<std::uint32_t>(road.size()));
        for (auto [x, y] : road) {
            w.f32(x);
            w.f32(y);
        }
    }
    w.u32(static_cast<std::uint32_t>(look.obstacles.size()));
    for (const Obstacle& o : look.obstacles) {
        w.text(o.kind);
        w.f32(o.x);
        w.f32(o.y);
        w.f32(o.radius);
    }
    return checksum(w.bytes.data(), w.bytes.size(), artKey());
}

// A new look or a new version means new map files, never an old one changed: when one
// is written, the others not written for a month go (a map still in use is painted
// and written again the next time its battle loads, which costs a moment once).
void sweepOldMaps(const fs::path& folder, const fs::path& kept) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->path() == kept || name.rfind("map-", 0) != 0 || name.size() < 10 ||
            name.compare(name.size() - 6, 6, ".cache") != 0)
            continue;
        std::error_code e2;
        if (!it->is_regular_file(e2) || e2) continue;
        const auto when = it->last_write_time(e2);
        if (!e2 && now - when > std::chrono::hours(24 * 30)) fs::remove(it->path(), e2);
    }
}

}  // namespace

fs::path mapCacheFile(const MapLook& look, const fs::path& folder) {
    static const char* const kHex = "0123456789abcdef";
    std::string name = "map-";
    const std::uint64_t key = mapKey(look);
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(key >> shift) & 0xfu];
    return folder / (name + ".cache");
}

Bitmap loadOrPaintMap(const MapLook& look, const fs::path& folder, CacheState& state, std::string& why) {
    why.clear();
    state = CacheState::Missing;
    if (folder.empty()) return paintMap(look);
    const std::uint64_t key = mapKey(look);
    const fs::path file = mapCacheFile(look, folder);
    Made made;
    state = readCache(file, key, made, why);
    if (state == CacheState::Loaded && made.pictures.size() == 1 && made.sounds.empty())
        return std::move(made.pictures.front().bitmap);
    if (state == CacheState::Loaded) {
        state = CacheState::Damaged;
        why = "not one picture";
    }
    Made painted;
    painted.pictures.resize(1);
    painted.pictures[0].name = "map";
    painted.pictures[0].bitmap = paintMap(look);
    // Kept for the next launch; a cache that cannot be written costs only the time.
    if (writeCache(file, painted, key).empty()) sweepOldMaps(folder, file);
    return std::move(painted.pictures[0].bitmap);
}

}  // namespace content::art
