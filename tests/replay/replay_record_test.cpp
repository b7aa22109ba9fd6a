// SPDX-License-Identifier: MIT
// The replay file: what is written comes back, and anything damaged, cut off, padded,
// made up or from another format is refused with its reason, never half read.
#include <gtest/gtest.h>

#include <cstring>

#include "match/replay_record.h"

using namespace match;

namespace {

// A replay the reader accepts, with most fields set to distinct values so that a mix-up shows when
// it is read back. The refusal cases each spoil one thing in it, so it has to keep the reader's
// rules: an odd stream increment, a map name, no action after the end and the right number of
// digests.
Replay sample() {
    Replay r;
    r.header.gameVersion = "1.2.3";
    r.header.dataDigest = 0x0123456789abcdefULL;
    r.header.map = "Scene01";
    r.header.seed = 7;
    r.header.streamState = 0xfeedfacecafebeefULL;
    r.header.streamInc = 15;
    // The steps never go down, but two actions may share one, as the first two do, and their order
    // then counts.
    r.actions = {
        {2, ActionKind::PlaceTower, 3, -2.25f, 0.5f},
        {2, ActionKind::Start},
        {65, ActionKind::OpenTower, 0, -2.25f, 0.5f},
        {70, ActionKind::UpgradeTower, 2, -2.25f, 0.5f},
        {300, ActionKind::FastForward},
        {900, ActionKind::Hold, 2},
        {1500, ActionKind::Release, 2},
        {3000, ActionKind::SellTower, 0, -2.25f, 0.5f},
        {3700, ActionKind::ContinueFull},
    };
    r.outcome = {3725, 12, 4567, 0, 1, false};
    // The division rounds down, so steps after the last full interval have no digest. The product
    // wraps around as unsigned numbers do and merely gives each digest a different value.
    for (std::uint32_t i = 0; i < r.outcome.steps / kHashEvery; ++i) r.hashes.push_back(i * 2654435761u);
    return r;
}

// Replaces the checksum at the end, so a test can change the body and still get past it.
std::string resealed(std::string bytes) {
    // Needs at least four bytes. The sum is taken over what is left and appended with its lowest
    // byte first: 0xcbf43926 becomes 26 39 f4 cb.
    bytes.resize(bytes.size() - 4);
    const std::uint32_t c = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((c >> (8 * i)) & 0xffu));
    return bytes;
}

TEST(ReplayRecord, WhatIsWrittenIsReadBack) {
    const Replay r = sample();
    const DecodedReplay d = decodeReplay(encodeReplay(r));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.replay, r);
}

TEST(ReplayRecord, ThirtyMinutesOfPlayStayUnderTwentyKilobytes) {
    Replay r = sample();
    // Thirty minutes of sixty seconds at sixty steps each: 108000 steps. An action every 240 steps
    // is then one every four seconds, 450 in all.
    r.outcome.steps = 30 * 60 * 60;
    r.hashes.assign(r.outcome.steps / kHashEvery, 0x9e3779b9u);
    // A busy player: an action every four seconds, the points all different.
    r.actions.clear();
    for (std::uint32_t s = 10; s < r.outcome.steps; s += 240)
        r.actions.push_back({s, ActionKind::UpgradeTower, 1, static_cast<float>(s) * 0.001f, -1.5f});
    const std::string bytes = encodeReplay(r);
    EXPECT_LT(bytes.size(), 20u * 1024u);
    EXPECT_TRUE(decodeReplay(bytes).ok);
}

// The well-known check value of CRC-32 for these nine digits. Another polynomial, start value or
// bit order would give a different number.
TEST(ReplayRecord, TheCheckValueIsZlibs) { EXPECT_EQ(crc32("123456789"), 0xcbf43926u); }

TEST(ReplayRecord, ALeaveClosesTheListInTheStepAfterTheLastPlayed) {
    Replay r = sample();
    // The sample ends at step 3725, so the leave stands at 3726. A start at 3726 is refused, and
    // so is a leave at 3727.
    r.actions.push_back({r.outcome.steps + 1, ActionKind::Leave});
    EXPECT_TRUE(decodeReplay(encodeReplay(r)).ok);
    // Anything else there, or a leave further on, is after the match.
    r.actions.back() = {r.outcome.steps + 1, ActionKind::Start};
    EXPECT_FALSE(decodeReplay(encodeReplay(r)).ok);
    r.actions.back() = {r.outcome.steps + 2, ActionKind::Leave};
    EXPECT_FALSE(decodeReplay(encodeReplay(r)).ok);
}

struct Refusal {
    const char* what;
    // A plain function pointer, so the lambdas in the table must capture nothing. The bytes are
    // made only when the test runs.
    std::string (*make)();
    const char* reason;  // a part of the message
};

// Changes exactly one bit and leaves the old checksum in place, so it is the checksum that has to
// notice.
std::string flipped(std::size_t at) {
    std::string b = encodeReplay(sample());
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
}

// The checksum is tested before the contents, so a case aimed at a later check needs one that
// fits. Cases that alter bytes use resealed(); those that alter the Replay get a fitting one from
// encodeReplay(), which writes bad values without complaint.
const Refusal kRefusals[] = {
    {"nothing", [] { return std::string(); }, "not a replay"},
    {"another file", [] { return std::string("\x89PNG\r\n\x1a\n0000000000", 18); }, "not a replay"},
    {"another format version",
     [] {
         std::string b = encodeReplay(sample());
         // This byte holds the format number, which the reader repeats in its message.
         b[4] = 2;
         return resealed(b);
     },
     "format 2"},
    {"a flipped bit in the body", [] { return flipped(40); }, "checksum"},
    {"a flipped bit in the checksum", [] { return flipped(encodeReplay(sample()).size() - 1); }, "checksum"},
    {"cut off", [] { std::string b = encodeReplay(sample()); return b.substr(0, b.size() - 9); }, "checksum"},
    {"cut off and resealed",
     [] {
         std::string b = encodeReplay(sample());
         // Nine bytes off the end are the old checksum and five bytes of the body. resealed() cuts
         // four more, so four filler bytes go on first to be cut in their place.
         return resealed(b.substr(0, b.size() - 9) + "0000");
     },
     "cut off"},
    {"padded and resealed",
     [] {
         std::string b = encodeReplay(sample());
         b.insert(b.size() - 4, "xx");
         return resealed(b);
     },
     "past the end"},
    {"an unknown action",
     [] {
         Replay r = sample();
         r.actions[1].kind = static_cast<ActionKind>(kActionKinds + 1);
         return encodeReplay(r);
     },
     "unknown kind"},
    {"a tenth weapon",
     [] {
         Replay r = sample();
         // Weapons count from zero, so kWeapons itself is the first number that names none.
         r.actions[0].arg = kWeapons;
         return encodeReplay(r);
     },
     "no weapon"},
    {"a hold for no known reason",
     [] {
         Replay r = sample();
         for (auto& a : r.actions)
             if (a.kind == ActionKind::Hold) a.arg = 3;
         return encodeReplay(r);
     },
     "no weapon, stat or reason"},
    {"a point that is not a number",
     [] {
         Replay r = sample();
         r.actions[0].x = std::numeric_limits<float>::quiet_NaN();
         return encodeReplay(r);
     },
     "not a number"},
    {"an action after the end",
     [] {
         Replay r = sample();
         r.actions.push_back({r.outcome.steps + 5, ActionKind::Pause});
         return encodeReplay(r);
     },
     "after the end"},
    {"a digest missing",
     [] {
         Replay r = sample();
         r.hashes.pop_back();
         return encodeReplay(r);
     },
     "digests for"},
    {"an even stream increment",
     [] {
         Replay r = sample();
         r.header.streamInc = 14;
         return encodeReplay(r);
     },
     "even"},
    {"no map",
     [] {
         Replay r = sample();
         r.header.map.clear();
         return encodeReplay(r);
     },
     "not text"},
    {"oversized", [] { return std::string(kMaxReplayBytes + 1, 'Z'); }, "larger than"},
};

class ReplayRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplayRefusal, IsRefusedWithItsReason) {
    const DecodedReplay d = decodeReplay(GetParam().make());
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find(GetParam().reason), std::string::npos) << GetParam().what << ": " << d.error;
    // A refusal hands back empty lists, even when the fault comes after actions that were read
    // without trouble.
    EXPECT_TRUE(d.replay.actions.empty() && d.replay.hashes.empty()) << "half a replay kept";
}

INSTANTIATE_TEST_SUITE_P(Files, ReplayRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and each must be different: "cut off" becomes "cut_off". The
                             // cast is needed because isalnum is undefined for a negative char.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Every single-byte change to a real file is refused or read as something else whole:
// never a crash, never a sanitizer finding.
TEST(ReplayRecord, NoByteOfAFileCanBreakTheReader) {
    const std::string good = encodeReplay(sample());
    // Stops before the last four bytes: they are the checksum, which resealed() writes anew, so a
    // change there would be undone.
    for (std::size_t i = 0; i + 4 < good.size(); ++i) {
        for (int v : {0x00, 0x7f, 0x80, 0xff}) {
            std::string b = good;
            b[i] = static_cast<char>(v);
            const DecodedReplay d = decodeReplay(resealed(b));
            // An accepted file must encode to the very same bytes. This means that a replay has
            // only one valid form, and that the reader drops or corrects nothing silently.
            if (d.ok) EXPECT_EQ(encodeReplay(d.replay), resealed(b)) << "byte " << i;
        }
    }
}

}  // namespace
