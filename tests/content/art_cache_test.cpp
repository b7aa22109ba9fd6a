// SPDX-License-Identifier: MIT
#include "content/art_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace art = content::art;
namespace fs = std::filesystem;

namespace {

// Header offsets (magic 8, format 4, compressed size 4, key 8, payload size 8, checksum 8).
constexpr std::size_t kFormatAt = 8, kPackedAt = 12, kSizeAt = 24, kSumAt = 32, kHeader = 40;

// Two pictures and one sound with values picked to show a lost or swapped field. The first name
// has to stay four letters long, because kFirstWidthAt counts its bytes and the payload edits
// further down would otherwise hit other fields.
art::Made smallSet() {
    art::Made m;
    art::Picture a;
    a.name = "tiny";
    a.bitmap.width = 3;
    a.bitmap.height = 2;
    // 3 by 2 pixels at four bytes each make the 24 bytes. The last value is 23 * 11 = 253, so none
    // wraps and no two are equal, and a shifted or swapped byte shows.
    for (int i = 0; i < 24; ++i) a.bitmap.rgba.push_back(static_cast<std::uint8_t>(i * 11));
    a.pixelsPerUnit = 64.0f;
    a.pivotX = 0.25f;
    a.pivotY = 0.0f;
    a.sliceLeft = 1;
    a.sliceBottom = 1;
    m.pictures.push_back(a);
    // The copy keeps the pivot, scale and borders of the first picture; only its name, size and
    // pixels are its own.
    art::Picture b = a;
    b.name = "ui_panel";
    b.bitmap.width = 1;
    b.bitmap.height = 1;
    b.bitmap.rgba = {255, 0, 128, 7};
    m.pictures.push_back(b);
    content::PcmClip c;
    c.name = "Music";
    c.sampleRate = 22050;
    // Both ends of the 16-bit range and small negatives are here, so a lost sign or a clipped
    // sample shows. The count is odd, so the sound data is 14 bytes and no multiple of four.
    c.samples = {0, 1, -1, 32767, -32768, 12345, -2};
    c.loop = true;
    m.sounds.push_back(c);
    return m;
}

// The ASSERTs on the two counts come before the loops because b is indexed by a's length. A failed
// ASSERT leaves only this function; the calling test goes on.
void expectSame(const art::Made& a, const art::Made& b) {
    ASSERT_EQ(a.pictures.size(), b.pictures.size());
    for (std::size_t i = 0; i < a.pictures.size(); ++i) {
        const art::Picture &p = a.pictures[i], &q = b.pictures[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.bitmap.width, q.bitmap.width);
        EXPECT_EQ(p.bitmap.height, q.bitmap.height);
        // Compared inside EXPECT_TRUE so that a mismatch prints one line and not two whole pixel
        // arrays.
        EXPECT_TRUE(p.bitmap.rgba == q.bitmap.rgba) << "pixels differ";
        EXPECT_EQ(p.pixelsPerUnit, q.pixelsPerUnit);
        EXPECT_EQ(p.pivotX, q.pivotX);
        EXPECT_EQ(p.pivotY, q.pivotY);
        EXPECT_EQ(p.sliceLeft, q.sliceLeft);
        EXPECT_EQ(p.sliceRight, q.sliceRight);
        EXPECT_EQ(p.sliceTop, q.sliceTop);
        EXPECT_EQ(p.sliceBottom, q.sliceBottom);
    }
    ASSERT_EQ(a.sounds.size(), b.sounds.size());
    for (std::size_t i = 0; i < a.sounds.size(); ++i) {
        SCOPED_TRACE(a.sounds[i].name);
        EXPECT_EQ(a.sounds[i].name, b.sounds[i].name);
        EXPECT_EQ(a.sounds[i].sampleRate, b.sounds[i].sampleRate);
        EXPECT_EQ(a.sounds[i].loop, b.sounds[i].loop);
        EXPECT_TRUE(a.sounds[i].samples == b.sounds[i].samples) << "samples differ";
    }
}

// Writes v low byte first over eight bytes that must already be there; nothing is appended and the
// range is not checked. With v = 0x0102 the byte at `at` becomes 2, the next one 1 and the other
// six 0.
void put64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where the first picture's width is in the payload: after the count (4) and its name
// (4 + 4 bytes).
constexpr std::size_t kFirstWidthAt = 4 + 4 + 4;

// Gives each test a folder of its own and the path the cache would have in it. The file itself is
// not created, so a test starts with no cache until it writes one.
class ArtCacheFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // processes out of each other's folder.
        dir = fs::temp_directory_path() / ("zb-art-cache-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that was killed is emptied
        // first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / art::kCacheFileName;
    }
    void TearDown() override { fs::remove_all(dir); }
    // Replaces the whole file, and an empty vector leaves a file of zero bytes. The stream closes
    // on return, so a read that follows sees all the bytes.
    void writeBytes(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Reads the fixture's file and checks what holds for every refusal: no picture or sound comes
    // out, and there is a reason unless the file is simply missing. Tests that need the contents
    // call readCache themselves.
    art::CacheState read(std::string& why) const {
        art::Made m;
        art::CacheState s = art::readCache(file, key, m, why);
        if (s != art::CacheState::Loaded) {
            EXPECT_TRUE(m.pictures.empty() && m.sounds.empty()) << "nothing half-read is handed out";
            EXPECT_FALSE(why.empty() && s != art::CacheState::Missing) << "a refusal says why";
        }
        return s;
    }
    fs::path dir, file;
    // The same key goes into the files written and the reads that follow, so a test gets Stale
    // only by changing it on purpose.
    std::uint64_t key = art::artKey();
};

}  // namespace

TEST(ArtCacheFormat, RoundTripsEveryField) {
    const art::Made made = smallSet();
    const std::uint64_t key = art::artKey();
    const std::vector<std::uint8_t> bytes = art::encode(made, key);
    art::Made back;
    std::string why;
    // An ASSERT, since comparing against a set that was not decoded would only bury the reason
    // under further failures.
    ASSERT_EQ(art::decode(bytes.data(), bytes.size(), key, back, why), art::CacheState::Loaded) << why;
    expectSame(made, back);
}

TEST(ArtCacheFormat, ChecksumSeesEveryByteAndTheSeed) {
    std::vector<std::uint8_t> data(1000);
    // A pattern in which neighbouring bytes differ, repeating every 256 bytes.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::uint64_t base = art::checksum(data.data(), data.size(), 5);
    // The same bytes and seed must give the same sum again; each check after it changes one thing
    // only, the seed, the length or a single bit.
    EXPECT_EQ(art::checksum(data.data(), data.size(), 5), base);
    EXPECT_NE(art::checksum(data.data(), data.size(), 6), base);
    EXPECT_NE(art::checksum(data.data(), data.size() - 1, 5), base);
    // The first and last byte, one in the middle, and the two on either side of offset 32, where a
    // sum that takes its input in blocks could skip or repeat a byte.
    for (std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{500}, std::size_t{999}}) {
        std::vector<std::uint8_t> changed = data;
        changed[at] ^= 0x10;
        EXPECT_NE(art::checksum(changed.data(), changed.size(), 5), base) << "byte " << at;
    }
}

TEST(ArtCacheFormat, IsCompressed) {
    // Flat colour, as most of the game's pictures are, packs to a small part of itself.
    art::Made flat;
    art::Picture p;
    p.name = "ground";
    p.bitmap.width = p.bitmap.height = 256;
    // 256 * 256 * 4 is 262144 bytes, so the framed file, header included, has to stay under
    // roughly 13100 bytes to pass.
    p.bitmap.rgba.assign(256 * 256 * 4, 90);
    flat.pictures.push_back(p);
    const std::vector<std::uint8_t> bytes = art::encode(flat, 7);
    EXPECT_LT(bytes.size(), art::encodePayload(flat).size() / 20);
}

// Two tables of edits share one check. The first changes a finished file, where lengths, checksum,
// key and format can give it away. The second changes the payload before it is framed, so the
// frame is right and the decoder has to catch the fault in the contents.
TEST(ArtCacheFormat, RefusesDamagedOrStaleBytes) {
    const std::uint64_t key = art::artKey();
    const std::vector<std::uint8_t> good = art::encode(smallSet(), key);
    // `edit` changes the bytes in place, and `what` names the case in the trace of a failure.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        art::CacheState expected;
    };
    // The file as it lies on the disk: cut, run on, flipped, or its header changed.
    const Case onDisk[] = {
        {"empty", [](auto& b) { b.clear(); }, art::CacheState::Damaged},
        {"header only", [](auto& b) { b.resize(kHeader); }, art::CacheState::Damaged},
        {"cut in the frame", [](auto& b) { b.resize(kHeader + 12); }, art::CacheState::Damaged},
        {"one byte short", [](auto& b) { b.pop_back(); }, art::CacheState::Damaged},
        {"a byte run on", [](auto& b) { b.push_back(0); }, art::CacheState::Damaged},
        {"a byte run on, counted in the header",
         [](auto& b) {
             // The extra byte and the packed size in the header go up together, so comparing the
             // header with the file's length no longer finds the fault.
             b.push_back(0);
             ++b[kPackedAt];
         },
         art::CacheState::Damaged},
        {"other magic", [](auto& b) { b[0] = 'X'; }, art::CacheState::Damaged},
        {"a compressed byte flipped", [](auto& b) { b[b.size() - 10] ^= 0x5a; }, art::CacheState::Damaged},
        {"checksum flipped", [](auto& b) { b[kSumAt] ^= 1; }, art::CacheState::Damaged},
        {"payload size one too many", [](auto& b) { ++b[kSizeAt]; }, art::CacheState::Damaged},
        {"payload size one too few", [](auto& b) { --b[kSizeAt]; }, art::CacheState::Damaged},
        {"another art version", [key](auto& b) { put64(b, 16, key ^ 1); }, art::CacheState::Stale},
        {"another format", [](auto& b) { b[kFormatAt] ^= 0x7f; }, art::CacheState::Stale},
        {"payload size beyond any bound", [](auto& b) { put64(b, kSizeAt, ~0ull); }, art::CacheState::Damaged},
    };
    // The payload edited, then framed with its checksum right: only the bounds on the
    // contents themselves stand in the way.
    const Case inThePayload[] = {
        {"zero width", [](auto& b) { b[kFirstWidthAt] = 0; }, art::CacheState::Damaged},
        {"width past the pixels there are",
         [](auto& b) {
             // Low byte first this makes the width 0x1fff = 8191. At a height of 2 that asks for
             // 65528 bytes of pixels where the picture has 24.
             b[kFirstWidthAt] = 0xff;
             b[kFirstWidthAt + 1] = 0x1f;
         },
         art::CacheState::Damaged},
        {"negative height", [](auto& b) { b[kFirstWidthAt + 7] = 0x80; }, art::CacheState::Damaged},
        {"a name without end", [](auto& b) { b[4 + 3] = 0x7f; }, art::CacheState::Damaged},
        {"picture count in the millions", [](auto& b) { b[2] = 0x10; }, art::CacheState::Damaged},
        {"scale not a number",
         [](auto& b) {
             // The offset steps over width and height, four bytes each, to the scale. Four bytes
             // of 0xff read as a float are NaN, which an ordinary comparison with a limit does not
             // catch.
             for (std::size_t i = 0; i < 4; ++i) b[kFirstWidthAt + 8 + i] = 0xff;
         },
         art::CacheState::Damaged},
        {"bytes after the last sound", [](auto& b) { b.push_back(0); }, art::CacheState::Damaged},
        {"cut in the pixels", [](auto& b) { b.resize(kFirstWidthAt + 40); }, art::CacheState::Damaged},
    };
    auto expectRefused = [key](const std::vector<std::uint8_t>& bytes, art::CacheState expected) {
        art::Made out;
        // With a picture already in it, the check below shows that a refusal empties the result
        // and does not merely add nothing.
        out.pictures.resize(1);  // whatever was there goes
        std::string why;
        EXPECT_EQ(art::decode(bytes.data(), bytes.size(), key, out, why), expected);
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(out.pictures.empty() && out.sounds.empty());
    };
    for (const Case& c : onDisk) {
        SCOPED_TRACE(c.what);
        // Each case edits a fresh copy, so the damage of one does not carry over into the next.
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        expectRefused(bytes, c.expected);
    }
    for (const Case& c : inThePayload) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> payload = art::encodePayload(smallSet());
        c.edit(payload);
        // frame() works out the header and checksum for the payload as edited, so neither of them
        // gives the edit away.
        expectRefused(art::frame(payload, key), c.expected);
    }
}

TEST_F(ArtCacheFiles, WrittenFileReadsBack) {
    const art::Made made = smallSet();
    // writeCache returns an empty string on success and the reason otherwise, so a failure prints
    // that reason.
    ASSERT_EQ(art::writeCache(file, made, key), "");
    std::string why;
    art::Made back;
    ASSERT_EQ(art::readCache(file, key, back, why), art::CacheState::Loaded) << why;
    expectSame(made, back);
    // The folder was empty before the write, so any other name in it was left by writeCache.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), art::kCacheFileName) << "no staged copy is left behind";
}

TEST_F(ArtCacheFiles, MissingTruncatedAndStaleFilesAreRefused) {
    std::string why;
    // Has to come before the first write, while the folder is still empty.
    EXPECT_EQ(read(why), art::CacheState::Missing);

    const std::vector<std::uint8_t> good = art::encode(smallSet(), key);
    // Cut to nothing, inside the header, right after it, nine bytes into the compressed data, and
    // one byte short of whole.
    for (std::size_t keep : {std::size_t{0}, std::size_t{10}, kHeader, kHeader + 9, good.size() - 1}) {
        SCOPED_TRACE(keep);
        writeBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep)));
        EXPECT_EQ(read(why), art::CacheState::Damaged);
    }
    // A whole and undamaged file, only made for another key, so the answer is Stale and not
    // Damaged.
    writeBytes(art::encode(smallSet(), key + 1));
    EXPECT_EQ(read(why), art::CacheState::Stale);
}

TEST_F(ArtCacheFiles, LinksAndFoldersAreNotRead) {
    // The target holds a complete cache with the right key, so being reached through a link is the
    // only reason left to refuse it.
    const fs::path real = dir / "elsewhere.cache";
    {
        // The inner block closes the stream, so the file is fully written before it is read
        // through the link.
        const std::vector<std::uint8_t> good = art::encode(smallSet(), key);
        std::ofstream out(real, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    }
    fs::create_symlink(real, file);
    std::string why;
    EXPECT_EQ(read(why), art::CacheState::Damaged);
    // Removes the link and not its target, which frees the name for the folder made next.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(read(why), art::CacheState::Damaged);
}

TEST_F(ArtCacheFiles, WritingReplacesALinkInsteadOfWritingThroughIt) {
    const fs::path victim = dir / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    fs::create_symlink(victim, file);
    // Had the write followed the link, the cache would now be in victim.txt and its text gone.
    ASSERT_EQ(art::writeCache(file, smallSet(), key), "");
    // is_symlink looks at the name itself, so this shows that a real file has taken the link's
    // place.
    EXPECT_FALSE(fs::is_symlink(file));
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    std::string why;
    art::Made back;
    EXPECT_EQ(art::readCache(file, key, back, why), art::CacheState::Loaded) << why;
}

TEST_F(ArtCacheFiles, WritingIntoAFileInsteadOfAFolderFailsWithAReason) {
    { std::ofstream(dir / "not-a-folder") << "x"; }
    // The parent in this path is an ordinary file, so no folder can be opened or made there. The
    // failure has to come back as text.
    const std::string error = art::writeCache(dir / "not-a-folder" / art::kCacheFileName, smallSet(), key);
    EXPECT_FALSE(error.empty());
}

// The real pictures and sounds: a damaged cache is painted over, the painted set written,
// and the next start reads back exactly what painting gives, pixel for pixel.
TEST_F(ArtCacheFiles, ACachedStartGivesWhatPaintingGives) {
    // Twelve bytes, far short of the 40 of a whole header.
    writeBytes({'Z', 'B', 'A', 'R', 'T', 'C', 'C', 0x1a, 2, 0, 0, 0});
    // Starts as the opposite of what is expected, so the Damaged below must have been set by the
    // call.
    art::CacheState state = art::CacheState::Loaded;
    std::string why;
    const art::Made painted = art::loadOrMake(file, key, state, why);
    EXPECT_EQ(state, art::CacheState::Damaged);
    EXPECT_FALSE(why.empty());
    // Guards against two empty sets passing as equal further down.
    ASSERT_GT(painted.pictures.size(), 100u);
    ASSERT_GT(painted.sounds.size(), 10u);

    // The painted set replaces the damaged file, so the next call with the same path and key can
    // load it.
    ASSERT_EQ(art::writeCache(file, painted, key), "");
    const art::Made cached = art::loadOrMake(file, key, state, why);
    EXPECT_EQ(state, art::CacheState::Loaded) << why;
    expectSame(painted, cached);

    // No file at all (no cache folder known) always paints.
    const art::Made again = art::loadOrMake({}, key, state, why);
    EXPECT_EQ(state, art::CacheState::Missing);
    EXPECT_EQ(again.pictures.size(), painted.pictures.size());
}

TEST_F(ArtCacheFiles, AMapIsPaintedOnceThenReadForTheSameLookOnly) {
    // A map of 2 by 1 units at 32 pixels each is quick to paint, and this test paints several.
    art::MapLook look;
    look.worldWidth = 2.0f;
    look.worldHeight = 1.0f;
    look.pixelsPerUnit = 32.0f;
    look.roads = {{{-1.0f, 0.0f}, {1.0f, 0.2f}}};
    look.obstacles = {{"tree", 0.5f, 0.3f, 0.2f}};
    const art::Bitmap painted = art::paintMap(look);
    // Width and height are compared too, since equal bytes alone would also fit a bitmap with
    // another shape.
    auto same = [&](const art::Bitmap& b) {
        return b.width == painted.width && b.height == painted.height && b.rgba == painted.rgba;
    };

    art::CacheState state = art::CacheState::Loaded;
    std::string why;
    EXPECT_TRUE(same(art::loadOrPaintMap(look, {}, state, why)));
    EXPECT_EQ(state, art::CacheState::Missing) << "no folder: painted";

    // The first call with a folder finds nothing, paints and leaves a file behind; the same call
    // below then reads it.
    EXPECT_TRUE(same(art::loadOrPaintMap(look, dir, state, why)));
    EXPECT_EQ(state, art::CacheState::Missing);
    const fs::path written = art::mapCacheFile(look, dir);
    ASSERT_TRUE(fs::is_regular_file(written));
    EXPECT_TRUE(same(art::loadOrPaintMap(look, dir, state, why)));
    EXPECT_EQ(state, art::CacheState::Loaded) << why;

    // Another look (one obstacle moved) is another file, painted for itself.
    art::MapLook other = look;
    // Changed in a copy, because `look` and its file are needed again at the end.
    other.obstacles[0].x = -0.5f;
    EXPECT_NE(art::mapCacheFile(other, dir), written);
    const art::Bitmap otherMap = art::loadOrPaintMap(other, dir, state, why);
    EXPECT_EQ(state, art::CacheState::Missing);
    EXPECT_FALSE(same(otherMap));

    // Files of looks no longer painted go once they are a month old, when another
    // map is written; a young one and anything not a map stay.
    const fs::path old = dir / "map-00000000000000aa.cache", young = dir / "map-00000000000000bb.cache",
                   notAMap = dir / "notes.cache";
    // Each stream is a temporary that closes at once, so no late write can undo the times set
    // below.
    for (const fs::path& p : {old, young, notAMap}) std::ofstream(p) << "x";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 31));
    // As old as the file that goes, so only its name can save it.
    fs::last_write_time(notAMap, fs::file_time_type::clock::now() - std::chrono::hours(24 * 31));
    art::MapLook third = look;
    // A new seed is a look with no file yet. That forces a write, and the write is what clears out
    // old maps.
    third.seed = 99;
    art::loadOrPaintMap(third, dir, state, why);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(notAMap));
    EXPECT_TRUE(fs::exists(written)) << "the maps just written stay";

    // Damaged: painted over with a reason, and written anew.
    fs::resize_file(written, fs::file_size(written) / 2);
    EXPECT_TRUE(same(art::loadOrPaintMap(look, dir, state, why)));
    EXPECT_EQ(state, art::CacheState::Damaged);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(same(art::loadOrPaintMap(look, dir, state, why)));
    EXPECT_EQ(state, art::CacheState::Loaded) << why;
}
