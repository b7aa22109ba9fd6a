// SPDX-License-Identifier: MIT
// The page's side of a share (page.js does the work): the picture becomes a PNG file for
// the browser's share sheet, or a download, and the message goes with it or to the
// clipboard. The page reports back through zb_share_done, between frames, and the
// share sheet takes the reports at its next step. A browser that wants a gesture of its
// own for its sheet gets it from a tap on the notice (zb_tap_opens_sheet, beside the
// canvas).

#include <emscripten.h>

#include <deque>

#include "engine/page_share.h"
#include "engine/platform/platforms.h"

// clang-format off
EM_JS(void, zb_page_share, (int id, const std::uint8_t* png, int pngBytes, const char* name, const char* title,
                            const char* text), {
    // A copy: the game's memory may move or be reused before the browser reads it.
    const picture = pngBytes > 0 ? HEAPU8.slice(png, png + pngBytes) : null;
    Module.zbPage.share(id, picture, UTF8ToString(name), UTF8ToString(title), UTF8ToString(text));
});
// clang-format on

namespace {

std::deque<engine::PageShareOutcome> finishedShares;

}  // namespace

// Called by the page once it knows what became of share `id`.
extern "C" EMSCRIPTEN_KEEPALIVE void zb_share_done(int id, int viaSheet, int downloaded, int copied, int needsTap) {
    // Only as many as were started can come back; a bound keeps a confused page finite.
    constexpr std::size_t kMaxWaiting = 256;
    if (finishedShares.size() >= kMaxWaiting) return;
    engine::PageShareOutcome o;
    o.id = id;
    o.viaSheet = viaSheet != 0;
    o.downloaded = downloaded != 0;
    o.copied = copied != 0;
    o.needsTap = needsTap != 0;
    finishedShares.push_back(o);
}

namespace engine::platform {

namespace {

class BrowserSharePage final : public SharePage {
public:
    void share(const PageShare& s) override {
        zb_page_share(s.id, s.png.data(), static_cast<int>(s.png.size()), s.fileName.c_str(), s.title.c_str(),
                      s.text.c_str());
    }

    std::vector<PageShareOutcome> finished() override {
        std::vector<PageShareOutcome> out(finishedShares.begin(), finishedShares.end());
        finishedShares.clear();
        return out;
    }
};

}  // namespace

std::unique_ptr<SharePage> makeBrowserSharePage() { return std::make_unique<BrowserSharePage>(); }

}  // namespace engine::platform
