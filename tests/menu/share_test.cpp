// SPDX-License-Identifier: MIT
// Sharing the screen: the picture of the drawn frame, interface included, as a PNG of
// the screen's size without alpha, at any time scale; a second share replaces it; a
// folder that cannot take it costs one warning and a line for the player, never a crash.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>

#include <stb_image.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"
#include "battle/game_manager.h"
#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/platform/platforms.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"
#include "menu/share_screenshot.h"

using namespace engine;

namespace {

struct Png {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
    bool ok = false;
};

// Reads the header as a viewer would (size and colour type), then the pixels.
Png readPng(const std::string& path) {
    Png p;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 33) return p;
    auto be32 = [&](std::size_t at) {
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    };
    p.width = be32(16);
    p.height = be32(20);
    // Colour type 2 is RGB, 6 would be RGB with alpha.
    p.channels = bytes[24] == 8 && bytes[25] == 2 ? 3 : bytes[25] == 6 ? 4 : 0;
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
    if (!pixels) return p;
    p.rgb.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3u);
    stbi_image_free(pixels);
    p.ok = w == p.width && h == p.height;
    return p;
}

// A screen filled with one colour by a full-screen UI image, and a manager to share it.
class ShareTest : public ::testing::Test {
protected:
    void start(int w, int h) {
        EngineOptions o = quiet();
        o.cacheDir = (folder.path() / "cache" / "zamborel").string();
        engine = std::make_unique<Engine>(o, platform::makeHeadlessPlatform(w, h, platformLog));
        platformLog.setEcho(false);
        Scene& s = engine->scene();
        s.beginBuild();
        Object& canvas = s.create("Canvas");
        canvas.add<Canvas>();
        canvas.add<RectTransform>();
        Object& fill = s.create("Fill", &canvas);
        fill.add<RectTransform>().stretch();
        paint = &fill.add<UiImage>();
        paint->color = Color::rgba8(200, 40, 30);
        manager = &s.create("MenuManager").add<menu::MenuManager>();
        manager->shareStoreLink = "https://loja.example/zamborel";
        s.endBuild();
        engine->frame();
    }
    std::string path() const { return engine->cacheDir() + "/shared img.png"; }
    const std::vector<ShareMessage>& shared() { return engine->shareSheet().shared(); }

    zbtest::TempFolder folder{"zb_share"};
    Log platformLog;
    std::unique_ptr<Engine> engine;
    UiImage* paint = nullptr;
    menu::MenuManager* manager = nullptr;
};

TEST_F(ShareTest, WritesAnRgbPngOfTheScreensSizeAndOpensTheSheetWithTheMessage) {
    start(1080, 1920);
    manager->ShareSSGM();
    EXPECT_TRUE(shared().empty()) << "the sheet opens at the end of the frame, not at once";
    engine->frame();
    ASSERT_EQ(shared().size(), 1u);
    const ShareMessage& m = shared()[0];
    EXPECT_EQ(m.file, path());
    EXPECT_EQ(m.mimeType, "");
    EXPECT_EQ(m.subject, "Subject goes here");
    EXPECT_EQ(m.text, "JÁ VIU ZAMBOREL?");
    EXPECT_EQ(m.url, "https://loja.example/zamborel");
    EXPECT_EQ(m.problem, "");
    Png png = readPng(path());
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 1080);
    EXPECT_EQ(png.height, 1920);
    EXPECT_EQ(png.channels, 3);
    EXPECT_EQ(png.rgb[0], 200);
    EXPECT_EQ(png.rgb[1], 40);
    EXPECT_FALSE(std::filesystem::exists(stagedPathFor(path())));
}

TEST_F(ShareTest, SharesWhilePausedAndAtFastForwardWithTheFrameThatWasDrawn) {
    start(320, 200);
    for (float scale : {0.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        engine->setTimeScale(scale);
        engine->frame();
        const std::size_t before = shared().size();
        manager->ShareSSGM();
        // Changed after the share was asked for but before the frame is drawn: the
        // picture is the drawn frame, so it shows this.
        paint->color = scale == 0.0f ? Color::rgba8(10, 220, 30) : Color::rgba8(30, 30, 240);
        engine->frame();
        ASSERT_EQ(shared().size(), before + 1);
        Png png = readPng(path());
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.rgb[1], scale == 0.0f ? 220 : 30);
        EXPECT_EQ(png.rgb[2], scale == 0.0f ? 30 : 240);
    }
}

TEST_F(ShareTest, ASecondShareReplacesTheFirstPicture) {
    start(64, 48);
    manager->ShareSSGM();
    engine->frame();
    ASSERT_EQ(readPng(path()).rgb[0], 200);
    paint->color = Color::rgba8(0, 0, 0);
    engine->frame();
    manager->ShareSSGM();
    engine->frame();
    ASSERT_EQ(shared().size(), 2u);
    EXPECT_EQ(readPng(path()).rgb[0], 0);
}

TEST_F(ShareTest, TheBattlesShareDoesTheSame) {
    start(200, 100);
    auto& gm = engine->scene().create("GameManager").add<battle::GameManager>();
    gm.shareStoreLink = "https://loja.example/b";
    engine->setTimeScale(0);
    gm.ShareSSGM();
    engine->frame();
    ASSERT_EQ(shared().size(), 1u);
    EXPECT_EQ(shared()[0].url, "https://loja.example/b");
    EXPECT_EQ(readPng(path()).width, 200);
}

TEST_F(ShareTest, AFolderThatCannotBeMadeCostsOneWarningAndALineOnTheSheet) {
    start(64, 48);
    // A file where the cache folder would have to be.
    std::ofstream(folder.path() / "cache") << "not a folder";
    manager->ShareSSGM();
    engine->log().clearHistory();
    engine->frame();
    ASSERT_EQ(shared().size(), 1u);
    EXPECT_EQ(shared()[0].file, "");
    EXPECT_EQ(shared()[0].problem, "Não foi possível guardar a imagem.");
    EXPECT_EQ(shared()[0].text, "JÁ VIU ZAMBOREL?");
    int warnings = 0;
    for (auto& line : engine->log().history()) warnings += line.level == LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(engine->log().countContaining("share: cannot write"), 1);
}

TEST_F(ShareTest, APictureThatCannotReplaceTheOldOneLeavesItWhole) {
    start(64, 48);
    manager->ShareSSGM();
    engine->frame();
    const Png first = readPng(path());
    ASSERT_TRUE(first.ok);
    // A folder now stands where the staged copy must go: the write cannot start.
    std::filesystem::create_directory(stagedPathFor(path()));
    std::ofstream(stagedPathFor(path()) / "keep") << "x";
    paint->color = Color::rgba8(1, 2, 3);
    engine->frame();
    manager->ShareSSGM();
    engine->frame();
    ASSERT_EQ(shared().size(), 2u);
    EXPECT_NE(shared()[1].problem, "");
    EXPECT_EQ(readPng(path()).rgb, first.rgb);
}

TEST(Share, WithoutAPictureOrACacheFolderTheSheetStillOpensAndSaysWhy) {
    Engine e(quiet());  // draws nothing and knows no cache folder
    auto& m = e.scene().create("MenuManager").add<menu::MenuManager>();
    m.ShareSSGM();
    e.frame();
    ASSERT_EQ(e.shareSheet().shared().size(), 1u);
    EXPECT_EQ(e.shareSheet().shared()[0].file, "");
    EXPECT_FALSE(e.shareSheet().shared()[0].problem.empty());
    EXPECT_EQ(e.log().countContaining("share:"), 1);
}

// The write behind it: a full disk part-way leaves the old file whole and no staged copy.
TEST(FileWrite, AFailureHalfWayLeavesTheOldFileAndNoStagedCopy) {
    zbtest::TempFolder folder{"zb_write"};
    const std::filesystem::path file = folder.path() / "deep" / "er" / "a.bin";
    ASSERT_EQ(writeFileReplacing(file, {1, 2, 3}), "");
    std::vector<std::uint8_t> big(300000, 7);
    std::string error = writeFileReplacing(file, big, [](std::size_t written) { return written < 100000; });
    EXPECT_NE(error.find("no space left"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(stagedPathFor(file)));
    std::ifstream in(file, std::ios::binary);
    std::vector<char> back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, (std::vector<char>{1, 2, 3}));
    EXPECT_EQ(writeFileReplacing(file, big), "");
    EXPECT_EQ(std::filesystem::file_size(file), big.size());
}

// What lies under the staged name (a crash's leftover, a planted link) is replaced by a
// file of the writer's own; the link's target is never written.
TEST(FileWrite, WhatLiesUnderTheStagedNameIsReplacedNeverWrittenThrough) {
    zbtest::TempFolder folder{"zb_write_staged"};
    const std::filesystem::path file = folder.path() / "a.png";
    const std::filesystem::path victim = folder.path() / "victim.txt";
    { std::ofstream(victim) << "keep me"; }
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a leftover file", [&] { std::ofstream(stagedPathFor(file)) << "half a picture"; }},
        {"a link to another file", [&] { std::filesystem::create_symlink(victim, stagedPathFor(file)); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(folder.path() / "nowhere", stagedPathFor(file)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        ASSERT_EQ(writeFileReplacing(file, {4, 5, 6}), "");
        std::ifstream in(file, std::ios::binary);
        std::vector<char> back((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(back, (std::vector<char>{4, 5, 6}));
        EXPECT_FALSE(std::filesystem::is_symlink(file));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stagedPathFor(file))));
        std::ifstream v(victim);
        std::string kept((std::istreambuf_iterator<char>(v)), {});
        EXPECT_EQ(kept, "keep me");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
    }
}

// The fault of old: a failed write removed the path it was given, whatever was there
// (run as root against a device node, the node went; on a full disk, the picture that
// was there before). A failure now costs only the write's own staged copy.
TEST(FileWrite, AFailedWriteNeverRemovesWhatWasThere) {
    zbtest::TempFolder folder{"zb_write_kinds"};
    constexpr bool kPlayers = true;  // a path the player named, as --screenshot and --report take
    const std::filesystem::path pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // No reader: the write cannot go, and the pipe stays a pipe.
    EXPECT_NE(writeFileReplacing(pipe, {1, 2, 3}, {}, kPlayers), "");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    if (::geteuid() == 0) {
        // A device node of its own, the kind /dev/null is: written into, never replaced.
        const std::filesystem::path node = folder.path() / "null";
        ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        EXPECT_EQ(writeFileReplacing(node, {1, 2, 3}, {}, kPlayers), "");
        EXPECT_TRUE(std::filesystem::is_character_file(node));
    }

    // A folder in the way is refused, and stays.
    const std::filesystem::path dirInTheWay = folder.path() / "shot.png";
    std::filesystem::create_directory(dirInTheWay);
    EXPECT_NE(writeFileReplacing(dirInTheWay, {1}, {}, kPlayers).find("it is a folder"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(dirInTheWay));

    // Through a link: the file it names is replaced, the link stays a link.
    const std::filesystem::path real = folder.path() / "real.json";
    const std::filesystem::path link = folder.path() / "report.json";
    { std::ofstream(real) << "old"; }
    std::filesystem::create_symlink(real, link);
    EXPECT_EQ(writeFileReplacing(link, std::string_view("new"), kPlayers), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::ifstream in(real);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    // A folder that is not there is not made for a path the player gave.
    EXPECT_NE(writeFileReplacing(folder.path() / "absent" / "shot.png", std::string_view("x"), kPlayers), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "absent"));

    // The game's own files replace a link in their place instead: a link planted in its
    // folders never leads a write elsewhere.
    const std::filesystem::path own = folder.path() / "outbox.json";
    std::filesystem::create_symlink(real, own);
    EXPECT_EQ(writeFileReplacing(own, std::string_view("ours")), "");
    EXPECT_FALSE(std::filesystem::is_symlink(own));
    std::ifstream kept(real);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "new");
}

}  // namespace
