// SPDX-License-Identifier: MIT
#pragma once
// The share sheet of a browser page. A page cannot hand a file of its own memory to the
// player, so the picture's bytes and the message go to the page (SharePage): the
// browser's own share sheet where it takes files, and elsewhere a download of the
// picture under its file name with the message put on the clipboard. The page answers
// later, the player being in the browser's sheet meanwhile; when it did not use the
// browser's sheet, a short notice over the game says what was done (the message itself
// when the clipboard was refused, so it can still be written by hand). The notice goes
// by itself after a few seconds, or at a tap. A browser that opens its sheet only inside
// a gesture gets one: the notice asks for a tap, and the page opens the sheet in it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/overlay_ui.h"
#include "engine/ref.h"
#include "engine/share.h"

namespace engine {

class Engine;
class Object;

// What the page is handed for one share.
struct PageShare {
    int id = 0;
    std::vector<std::uint8_t> png;  // empty: no picture
    std::string fileName;           // the picture's name ("shared img.png")
    std::string title;              // the subject
    std::string text;               // the text and the link, one line
};

// What the page did with it.
struct PageShareOutcome {
    int id = 0;
    bool viaSheet = false;    // the browser's sheet took it (whatever the player did there)
    bool downloaded = false;  // the picture went to the browser as a download
    bool copied = false;      // the message is on the clipboard
    // The browser would open its sheet only inside a gesture of the player's own (the
    // press that started the share is handled a frame later): the page keeps the share
    // and opens the sheet at a tap on the notice, then answers again for the same id.
    bool needsTap = false;
};

class SharePage {
public:
    virtual ~SharePage() = default;
    virtual void share(const PageShare& share) = 0;
    // The shares the page has finished with since the last call, in the order it did.
    virtual std::vector<PageShareOutcome> finished() = 0;
};

class PageShareSheet final : public ShareSheet {
public:
    PageShareSheet(Engine& engine, std::unique_ptr<SharePage> page, OverlayStyle style);
    ~PageShareSheet() override;

    void share(const ShareMessage& message) override;
    // The notice covers only a strip of the screen: the game goes on under it.
    bool open() const override { return false; }
    void close() override;

    // The notice on screen, nullptr when none (tests look inside).
    Object* notice() const;
    // Whether a tap from `from` to `to` (screen pixels) lands on a notice that asks for
    // a tap to open the browser's sheet; the page asks inside the tap's own handler.
    bool tapOpensSheet(Vec2 from, Vec2 to) const;

    static constexpr int kSortOrder = 900;  // as the desktop panel: over the scene, under adverts
    static constexpr double kNoticeSeconds = 6.0;
    static constexpr double kLongNoticeSeconds = 15.0;  // long enough to copy the message by hand

    // The notice's words for what the page did with `message`; empty when there is
    // nothing to say (the browser's sheet took it).
    static std::string noticeText(const ShareMessage& message, const PageShareOutcome& outcome);

private:
    void collect();
    void showNotice(const std::string& text, double seconds, int waitsForTap = 0);

    Engine& engine_;
    std::unique_ptr<SharePage> page_;
    OverlayStyle style_;
    int nextId_ = 1;
    std::map<int, ShareMessage> waiting_;
    Ref<Object> notice_;
    int noticeWaitsFor_ = 0;  // the share whose sheet a tap on the notice opens, 0: none
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine
