// SPDX-License-Identifier: MIT
// The page's files as zamborel-server --web serves them: only files of the folder,
// with their types, gzip when a packed copy is there and the client takes it, and a
// tag that spares a browser the bytes it has.
#include "server/static_site.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

using namespace server;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder tree on disk, opens a StaticSite on its page subfolder and passes
// request targets to find, then checks the status, body, type, encoding or tag of the result. A
// target that must not be served has to give an empty result. The fixture lays out ordinary files
// together with ones that must stay out of reach, so a refusal is tested against something that
// exists. Tests of packed copies add them before opening the site, and two tests go on to change
// files under a site already open.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

struct SiteFixture : ::testing::Test {
    fs::path root, page;
    SiteFixture() {
        static int counter = 0;
        // The process id keeps test programs running at once apart, and the counter keeps apart
        // the fixtures of one process.
        root = fs::temp_directory_path() / ("zb_site_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        page = root / "page";
        write(page / "index.html", "<html>jogo</html>");
        // The explicit length keeps the leading zero byte; built from the bare literal, the string
        // would end there and be empty.
        write(page / "index.wasm", std::string("\0asm", 4));
        write(page / "index.js", "var Module;");
        write(page / "art" / "logo.png", "png");
        write(page / ".secret", "hidden");
        // Sits beside page, so a target or link that climbs out would find a real file, and a
        // refusal cannot pass merely because nothing was there.
        write(root / "outside.txt", "not for the web");
        fs::create_symlink(root / "outside.txt", page / "leak.txt");
        fs::create_symlink(page / "index.js", page / "alias.js");
        fs::create_directory(page / "empty");
    }
    ~SiteFixture() override { fs::remove_all(root); }
};

TEST_F(SiteFixture, ServesTheFolderFilesWithTheirTypes) {
    StaticSite site(page);
    struct Case {
        const char* target;
        const char* body;
        const char* type;
    } cases[] = {
        {"/", "<html>jogo</html>", "text/html; charset=utf-8"},
        {"/index.html?scene=Scene01&bot", "<html>jogo</html>", "text/html; charset=utf-8"},
        {"/index.js", "var Module;", "text/javascript; charset=utf-8"},
        {"/art/logo.png", "png", "image/png"},
        {"/%61rt/logo.png", "png", "image/png"},
        {"/alias.js", "var Module;", "text/javascript; charset=utf-8"},  // a link that stays inside
    };
    for (const Case& c : cases) {
        auto f = site.find(c.target);
        // Stops the test here on an empty result, since the checks below dereference it.
        ASSERT_TRUE(f) << c.target;
        EXPECT_EQ(f->status, 200) << c.target;
        EXPECT_EQ(f->body, c.body) << c.target;
        EXPECT_EQ(f->contentType, c.type) << c.target;
        EXPECT_TRUE(f->contentEncoding.empty()) << c.target;
    }
    auto wasm = site.find("/index.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->contentType, "application/wasm");
    EXPECT_EQ(wasm->body.size(), 4u);
}

TEST_F(SiteFixture, NothingOutsideTheFolderNorHiddenNorAFolder) {
    StaticSite site(page);
    // Some of these would land on a real file inside the folder if resolved:
    // /art/%2E%2E/index.html comes back to index.html, yet it is refused for its dots. Others hide
    // a dot, a zero byte or a backslash behind percent codes, or lack the leading slash.
    for (const char* target : {"/../outside.txt", "/%2e%2e/outside.txt", "/art/../../outside.txt", "/art/%2E%2E/index.html",
                               "/./index.html", "/.secret", "/%2esecret", "/leak.txt", "/index.html%00.png",
                               "/art%5clogo.png", "//index.html", "/art/", "/empty", "/nothing.js", "/%zz",
                               "index.html", ""}) {
        EXPECT_FALSE(site.find(target)) << target;
    }
}

TEST_F(SiteFixture, GzipOnlyWhenTakenAndNotStale) {
    // Not real gzip data: the texts only show which file the answer was taken from.
    write(page / "index.wasm.gz", "packed");
    write(page / "index.js.gz", "packed js");
    StaticSite site(page);
    // Text is compressed on its way out by the HTTP layer: a packed copy is never used.
    auto text = site.find("/index.js", "gzip");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->body, "var Module;");
    EXPECT_TRUE(text->contentEncoding.empty());

    auto packed = site.find("/index.wasm", "deflate, gzip, br");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->body, "packed");
    EXPECT_EQ(packed->contentEncoding, "gzip");
    EXPECT_EQ(packed->contentType, "application/wasm");

    // A q of 0 means the client does not accept that coding, so naming gzip is not enough. The
    // plain file has 4 bytes and the packed one 6, so the size tells which was served.
    for (const char* accept : {"", "br", "gzip;q=0", "deflate, gzip; q=0.0"}) {
        auto plain = site.find("/index.wasm", accept);
        ASSERT_TRUE(plain) << accept;
        EXPECT_TRUE(plain->contentEncoding.empty()) << accept;
        EXPECT_EQ(plain->body.size(), 4u) << accept;
    }

    // A packed copy older than its file is out of date.
    fs::last_write_time(page / "index.wasm.gz", fs::last_write_time(page / "index.wasm") - std::chrono::hours(1));
    auto stale = site.find("/index.wasm", "gzip");
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->contentEncoding.empty());
}

TEST_F(SiteFixture, AKnownTagGetsNotModified) {
    write(page / "index.wasm.gz", "packed");
    StaticSite site(page);
    // Asked without gzip, so this is the plain file's tag, although a packed copy lies beside it.
    auto first = site.find("/index.wasm");
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->etag.empty());
    auto again = site.find("/index.wasm", "", first->etag);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    // The packed copy is another representation with a tag of its own.
    auto packed = site.find("/index.wasm", "gzip", first->etag);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->status, 200);
    EXPECT_NE(packed->etag, first->etag);
    // A changed file has a new tag.
    write(page / "index.wasm", "changed wasm");
    auto changed = site.find("/index.wasm", "", first->etag);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "changed wasm");
}

TEST(StaticSite, RefusesAMissingFolder) {
    // The refusal comes when the site is opened, before any request.
    EXPECT_THROW(StaticSite(fs::temp_directory_path() / "zb_no_such_folder_here"), std::runtime_error);
}

}  // namespace
