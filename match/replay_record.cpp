// SPDX-License-Identifier: MIT
#include "match/replay_record.h"

#include <array>
#include <cmath>
#include <cstring>

namespace match {

const char* actionName(ActionKind kind) {
    switch (kind) {
        case ActionKind::PlaceTower: return "place";
        case ActionKind::OpenTower: return "open";
        case ActionKind::CloseTower: return "close";
        case ActionKind::UpgradeTower: return "upgrade";
        case ActionKind::SellTower: return "sell";
        case ActionKind::Start: return "start";
        case ActionKind::Pause: return "pause";
        case ActionKind::FastForward: return "fast-forward";
        case ActionKind::ContinueVideo: return "continue (video)";
        case ActionKind::ContinueFull: return "continue (full)";
        case ActionKind::Restart: return "restart";
        case ActionKind::Leave: return "leave";
        case ActionKind::Hold: return "hold";
        case ActionKind::Release: return "release";
    }
    return "?";
}

bool hasPoint(ActionKind kind) {
    return kind == ActionKind::PlaceTower || kind == ActionKind::OpenTower || kind == ActionKind::CloseTower ||
           kind == ActionKind::UpgradeTower || kind == ActionKind::SellTower;
}

bool hasArg(ActionKind kind) {
    return kind == ActionKind::PlaceTower || kind == ActionKind::UpgradeTower || kind == ActionKind::Hold ||
           kind == ActionKind::Release;
}

std::uint32_t crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

namespace {

constexpr char kMagic[4] = {'Z', 'B', 'R', 'P'};

class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u16(std::uint16_t v) { fixed(v, 2); }
    void u32(std::uint32_t v) { fixed(v, 4); }
    void u64(std::uint64_t v) { fixed(v, 8); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    void text(const std::string& s) {
        // Names and versions are short; a longer one is cut rather than mis-framed.
        const std::size_t n = s.size() < 255 ? s.size() : 255;
        u8(static_cast<std::uint8_t>(n));
        out_.append(s, 0, n);
    }
    std::string& bytes() { return out_; }

private:
    void fixed(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
    }
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t left() const { return in_.size() - at_; }
    void fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
    }

    std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(fixed(1, what)); }
    std::uint16_t u16(const char* what) { return static_cast<std::uint16_t>(fixed(2, what)); }
    std::uint32_t u32(const char* what) { return static_cast<std::uint32_t>(fixed(4, what)); }
    std::uint64_t u64(const char* what) { return fixed(8, what); }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }
    float f32(const char* what) {
        const std::uint32_t bits = u32(what);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::uint64_t varint(const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = u8(what);
            if (failed()) return 0;
            v |= static_cast<std::uint64_t>(b & 0x7fu) << shift;
            if (!(b & 0x80u)) {
                // One way to write each number: a file is read back exactly as written.
                if (b == 0 && shift > 0) fail(std::string(what) + ": a number not in its shortest form");
                return v;
            }
        }
        fail(std::string(what) + ": a number longer than ten bytes");
        return 0;
    }
    std::string text(const char* what) {
        const std::size_t n = u8(what);
        if (failed()) return {};
        if (left() < n) {
            fail(std::string("cut off in ") + what);
            return {};
        }
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    void skip(std::size_t n) { at_ += n; }

private:
    std::uint64_t fixed(int n, const char* what) {
        if (failed()) return 0;
        if (left() < static_cast<std::size_t>(n)) {
            fail(std::string("cut off in ") + what);
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[at_ + i])) << (8 * i);
        at_ += static_cast<std::size_t>(n);
        return v;
    }
    std::string_view in_;
    std::size_t at_ = 0;
    std::string error_;
};

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string encodeReplay(const Replay& r) {
    Writer w;
    for (char c : kMagic) w.u8(static_cast<std::uint8_t>(c));
    w.u16(kReplayFormat);
    w.text(r.header.gameVersion);
    w.u64(r.header.dataDigest);
    w.text(r.header.map);
    w.u64(r.header.seed);
    w.u64(r.header.streamState);
    w.u64(r.header.streamInc);
    w.varint(r.actions.size());
    std::uint32_t last = 0;
    for (const Action& a : r.actions) {
        w.varint(a.step >= last ? a.step - last : 0);
        last = a.step;
        w.u8(static_cast<std::uint8_t>(a.kind));
        if (hasArg(a.kind)) w.u8(a.arg);
        if (hasPoint(a.kind)) {
            w.f32(a.x);
            w.f32(a.y);
        }
    }
    w.u16(kHashEvery);
    w.varint(r.hashes.size());
    for (std::uint32_t h : r.hashes) w.u32(h);
    w.varint(r.outcome.steps);
    w.i32(r.outcome.round);
    w.i32(r.outcome.score);
    w.u8(r.outcome.videoContinues);
    w.u8(r.outcome.fullContinues);
    w.u8(r.outcome.over ? 1 : 0);
    std::string& out = w.bytes();
    const std::uint32_t crc = crc32(out);
    Writer tail;
    tail.u32(crc);
    out += tail.bytes();
    return std::move(out);
}

DecodedReplay decodeReplay(std::string_view bytes) {
    DecodedReplay d;
    auto refuse = [&](std::string why) {
        d.ok = false;
        d.error = std::move(why);
        d.replay = {};
        return d;
    };
    if (bytes.size() > kMaxReplayBytes) return refuse("larger than any replay (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes.size() < sizeof kMagic + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a replay of this game");
    Reader version(bytes.substr(sizeof kMagic));
    const std::uint16_t format = version.u16("the format version");
    if (format != kReplayFormat)
        return refuse("replay format " + std::to_string(format) + ", this game reads format " +
                      std::to_string(kReplayFormat));
    if (bytes.size() < sizeof kMagic + 2 + 4) return refuse("cut off");
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    if (tail.u32("the checksum") != crc32(body)) return refuse("damaged: the checksum does not match");

    Reader in(body);
    in.skip(sizeof kMagic + 2);
    Replay& r = d.replay;
    r.header.gameVersion = in.text("the game version");
    r.header.dataDigest = in.u64("the data digest");
    r.header.map = in.text("the map");
    r.header.seed = in.u64("the seed");
    r.header.streamState = in.u64("the random stream");
    r.header.streamInc = in.u64("the random stream");
    if (!in.failed() && (!printable(r.header.gameVersion) || !printable(r.header.map) || r.header.map.empty()))
        return refuse("the header's names are not text");
    if (!in.failed() && !(r.header.streamInc & 1u)) return refuse("the random stream's increment is even");

    const std::uint64_t count = in.varint("the action count");
    // Each action takes at least two bytes: a count beyond what is left is a lie.
    if (!in.failed() && count > in.left() / 2) return refuse("more actions claimed than the file holds");
    std::uint64_t step = 0;
    for (std::uint64_t i = 0; i < count && !in.failed(); ++i) {
        Action a;
        step += in.varint("an action's step");
        const std::uint8_t kind = in.u8("an action's kind");
        if (in.failed()) break;
        if (step == 0 || step > UINT32_MAX) return refuse("action " + std::to_string(i + 1) + " at step " + std::to_string(step));
        if (kind < 1 || kind > kActionKinds) return refuse("action " + std::to_string(i + 1) + " of an unknown kind " + std::to_string(kind));
        a.step = static_cast<std::uint32_t>(step);
        a.kind = static_cast<ActionKind>(kind);
        if (hasArg(a.kind)) {
            a.arg = in.u8("an action's weapon, stat or reason");
            const bool reason = a.kind == ActionKind::Hold || a.kind == ActionKind::Release;
            const bool known = reason ? (a.arg == 1 || a.arg == 2)
                                      : a.arg < (a.kind == ActionKind::PlaceTower ? kWeapons : kStats);
            if (!in.failed() && !known)
                return refuse(std::string("action ") + std::to_string(i + 1) + " (" + actionName(a.kind) +
                              ") names no weapon, stat or reason (" + std::to_string(a.arg) + ")");
        }
        if (hasPoint(a.kind)) {
            a.x = in.f32("an action's point");
            a.y = in.f32("an action's point");
            if (!in.failed() && (!std::isfinite(a.x) || !std::isfinite(a.y)))
                return refuse("action " + std::to_string(i + 1) + " at a point that is not a number");
        }
        r.actions.push_back(a);
    }

    const std::uint16_t every = in.u16("the digest spacing");
    if (!in.failed() && every != kHashEvery)
        return refuse("digests every " + std::to_string(every) + " steps, not " + std::to_string(kHashEvery));
    const std::uint64_t hashes = in.varint("the digest count");
    if (!in.failed() && hashes > in.left() / 4) return refuse("more digests claimed than the file holds");
    for (std::uint64_t i = 0; i < hashes && !in.failed(); ++i) r.hashes.push_back(in.u32("a digest"));

    const std::uint64_t steps = in.varint("the steps played");
    r.outcome.round = in.i32("the final round");
    r.outcome.score = in.i32("the final score");
    r.outcome.videoContinues = in.u8("the continues");
    r.outcome.fullContinues = in.u8("the continues");
    const std::uint8_t flags = in.u8("the end");
    if (in.failed()) return refuse(in.error());
    if (in.left() != 0) return refuse(std::to_string(in.left()) + " bytes past the end of the replay");
    if (flags > 1) return refuse("unknown flags at the end");
    if (steps > UINT32_MAX) return refuse("more steps than a match holds");
    r.outcome.steps = static_cast<std::uint32_t>(steps);
    r.outcome.over = flags == 1;
    // Leaving is taken in the step after the last one played (the one whose load ends it).
    for (std::size_t i = 0; i < r.actions.size(); ++i) {
        const Action& a = r.actions[i];
        const bool leaving = a.kind == ActionKind::Leave && i + 1 == r.actions.size() && a.step == r.outcome.steps + 1;
        if (a.step > r.outcome.steps && !leaving)
            return refuse("an action after the end of the match (step " + std::to_string(a.step) + ")");
    }
    if (r.hashes.size() != r.outcome.steps / kHashEvery)
        return refuse(std::to_string(r.hashes.size()) + " digests for " + std::to_string(r.outcome.steps) + " steps");
    d.ok = true;
    return d;
}

}  // namespace match
