// SPDX-License-Identifier: MIT
#pragma once
// A replay: what one match was played on (the game's version and a digest of its data,
// the map, the seed and where the random stream stood when the match began), what the
// player did in it, as the game's own actions at the fixed step each took effect (never
// window pixels, so it plays back on any screen), a digest of the match every 60 steps,
// and how it ended. A small binary file, checked whole when it is read.
//
// The file, little-endian throughout:
//   "ZBRP", u16 format version
//   game version (u8 length, bytes), u64 data digest, map (u8 length, bytes),
//   u64 seed, u64 stream state, u64 stream increment
//   varint action count, then each action: varint steps since the previous one, u8
//     kind, then by kind: a weapon, stat or hold's reason (u8), a world point (two f32)
//   u16 steps between digests, varint digest count, u32 each
//   the end: varint steps played, i32 round, i32 score, u8 video continues,
//     u8 full continues, u8 flags (1: the match was over)
//   u32 CRC-32 of everything before it
// About 4 bytes a second of play for the digests and a few per action: a 30-minute
// match comes to some 8 KB.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace match {

inline constexpr std::uint16_t kReplayFormat = 1;
inline constexpr std::uint16_t kHashEvery = 60;
// Far beyond any match (a day of play is 5.2 million steps, its digests 350 KB): a file
// claiming more is refused before anything is made from it.
inline constexpr std::size_t kMaxReplayBytes = 4u << 20;

enum class ActionKind : std::uint8_t {
    PlaceTower = 1,  // weapon (the shop's index), at a point
    OpenTower,       // the tower standing at the point is selected, its panel open
    CloseTower,      // its panel closed
    UpgradeTower,    // stat (rate, range, damage, magazine) of the tower at the point
    SellTower,       // the tower at the point
    Start,
    Pause,
    FastForward,
    ContinueVideo,  // the continue after a rewarded video
    ContinueFull,   // the full continue
    Restart,
    Leave,
    Hold,     // the match held still for a reason (the menu open, the player away)
    Release,  // that reason over
};
inline constexpr int kActionKinds = 14;
inline constexpr int kWeapons = 9;
// The shop's weapons by the index a replay names them with (the shop buttons' names).
inline constexpr const char* kWeaponNames[kWeapons] = {"pistola", "uzi",    "fumaca",  "granada", "molotov",
                                                       "ak47",    "g3",     "ponto50", "bazuca"};
inline constexpr int kStats = 4;  // UpgradeTower: 0 rate, 1 range, 2 damage, 3 magazine
// Hold and Release: the reason, 1 (the menu open) or 2 (the player away).

// Its name in the file's text form and in messages ("place", "upgrade", ...).
const char* actionName(ActionKind kind);
bool hasPoint(ActionKind kind);
bool hasArg(ActionKind kind);

struct Action {
    // The match step it takes effect in (the first step is 1); leaving, the last action,
    // is in the step after the last one played.
    std::uint32_t step = 0;
    ActionKind kind = ActionKind::Start;
    std::uint8_t arg = 0;  // weapon or stat
    float x = 0.0f, y = 0.0f;
    friend bool operator==(const Action&, const Action&) = default;
};

struct ReplayHeader {
    std::string gameVersion;
    std::uint64_t dataDigest = 0;
    std::string map;
    std::uint64_t seed = 0;  // the launch's seed, for people; the stream says where it stood
    std::uint64_t streamState = 0;
    std::uint64_t streamInc = 1;
    friend bool operator==(const ReplayHeader&, const ReplayHeader&) = default;
};

struct Outcome {
    std::uint32_t steps = 0;  // match steps played
    std::int32_t round = 0;
    std::int32_t score = 0;  // the displayed total, as the game over shows it
    std::uint8_t videoContinues = 0;
    std::uint8_t fullContinues = 0;
    bool over = false;  // the lives had run out at the end
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Replay {
    ReplayHeader header;
    std::vector<Action> actions;  // in step order
    // hashes[i]: the match after step (i + 1) * kHashEvery.
    std::vector<std::uint32_t> hashes;
    Outcome outcome;
    friend bool operator==(const Replay&, const Replay&) = default;
};

std::string encodeReplay(const Replay& replay);

struct DecodedReplay {
    bool ok = false;
    std::string error;  // one line: what is wrong with the file
    Replay replay;
};
// Everything is checked: the checksum first, then every field against what a match can
// hold. A damaged, cut-off, padded or made-up file is refused with the reason.
DecodedReplay decodeReplay(std::string_view bytes);

// The CRC-32 of zlib and PNG.
std::uint32_t crc32(std::string_view bytes);

}  // namespace match
