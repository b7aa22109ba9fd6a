// SPDX-License-Identifier: MIT
#pragma once
// The share sheet as the game sees it: a picture file with an optional MIME type, a
// subject, a text and a URL, handed to whatever shares them. What the player does
// there never comes back to the game. The base class is the recording sheet of tests
// and headless runs; the desktop window shows an in-game panel (share_panel.h).

#include <string>
#include <vector>

namespace engine {

struct ShareMessage {
    std::string file;      // the picture; empty when it could not be saved
    std::string mimeType;  // empty: none given
    std::string subject;
    std::string text;
    std::string url;
    // A short line for the player when the picture could not be saved (the message
    // goes out without it); empty otherwise.
    std::string problem;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(const ShareMessage& message) { shared_.push_back(message); }
    // A sheet that covers the game (the desktop panel) while it is open.
    virtual bool open() const { return false; }
    virtual void close() {}

    const std::vector<ShareMessage>& shared() const { return shared_; }

protected:
    std::vector<ShareMessage> shared_;
};

}  // namespace engine
