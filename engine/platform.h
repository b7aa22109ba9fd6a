// SPDX-License-Identifier: MIT
#pragma once
// What the engine needs of the machine it runs on: events, a screen, drawing, sound,
// and a few system calls. The SDL window and the headless back end implement it;
// this base class is the quiet default used by tests (a 1280x720 screen that draws
// nothing and records sounds).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio.h"
#include "engine/math.h"
#include "engine/sprite.h"

namespace engine {

class Engine;

// The folder of the running program, so that it finds what was installed beside it
// wherever the whole was moved; empty when the system does not say.
std::string programFolder();
class Input;

class Platform {
public:
    Platform();
    virtual ~Platform();

    // Feeds the events that arrived since the last frame into the input.
    virtual void pollEvents(Input& input);
    virtual int screenWidth() const { return width_; }
    virtual int screenHeight() const { return height_; }
    void setScreenSize(int w, int h) { width_ = w; height_ = h; }

    // Draws the frame (step 7). Headless back ends draw only when a picture is wanted.
    virtual void render(Engine& engine);
    // The last drawn frame (RGBA, alpha 255, top row first); false when nothing was drawn.
    virtual bool capture(Image& out);
    // Ask that the coming frames be drawn even headless (for a screenshot).
    void setPictureWanted(bool wanted) { pictureWanted_ = wanted; }
    bool pictureWanted() const { return pictureWanted_ || pictureRequested_; }
    // Frames the host still runs, this one included, before it hands control back (a
    // browser between two display callbacks): a back end may draw only the last.
    void setFramesLeft(int n) { framesLeft_ = n; }
    int framesLeft() const { return framesLeft_; }
    // Ask for the next drawn frame only (a share's capture). The engine marks the
    // request served once that frame has been drawn; picturesServed() counts them, so
    // a routine waiting at the end of a step can tell whether its picture is in.
    void requestPicture() { pictureRequested_ = true; }
    void pictureServed() {
        if (!pictureRequested_) return;
        pictureRequested_ = false;
        ++picturesServed_;
    }
    std::uint64_t picturesServed() const { return picturesServed_; }

    virtual AudioDevice& audio() { return *audio_; }

    // The pixels `utf8` takes when drawn at `pixelSize` (bold or not), its lines
    // wrapped at `wrapWidth` pixels when that is above 0. Back ends with fonts measure
    // the real face; this base estimates from a sans face's proportions, so a layout
    // can be reasoned about with no font at all.
    virtual Vec2 measureText(std::string_view utf8, int pixelSize, bool bold, int wrapWidth);

    virtual void openUrl(std::string_view url);
    // Puts text on the system clipboard; the base keeps it for tests.
    virtual void setClipboardText(std::string_view text) { clipboard_ = std::string(text); }
    const std::string& clipboardText() const { return clipboard_; }
    virtual void keepScreenOn(bool on) { screenKeptOn_ = on; }
    // The whole screen (a window without frame at the desktop's resolution) or a
    // window. The base keeps the wish for tests; a window back end also makes it so.
    virtual void setFullScreen(bool on) { fullScreen_ = on; }
    // The picture the desktop shows for the game's window (its task bar, its switcher):
    // RGBA with straight alpha. Nothing to show it on headless.
    virtual void setIcon(const Image&) {}
    bool fullScreen() const { return fullScreen_; }
    // The player is not looking at the game: its window lost the focus or was
    // minimised, its page is hidden, or the phone is held upright behind the page's
    // "turn it" cover. Back ends say so from their events; tests set it.
    bool playerAway() const { return playerAway_; }
    void setPlayerAway(bool away) { playerAway_ = away; }
    virtual void requestQuit() { quitRequested_ = true; }
    // False where the game cannot end itself (a browser page cannot close its tab), so
    // no control offers to.
    virtual bool canQuit() const { return canQuit_; }
    void setCanQuit(bool can) { canQuit_ = can; }
    bool quitRequested() const { return quitRequested_; }
    bool screenKeptOn() const { return screenKeptOn_; }
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

protected:
    void setAudio(std::unique_ptr<AudioDevice> device) { audio_ = std::move(device); }
    bool quitRequested_ = false;

private:
    int width_ = 1280, height_ = 720;
    bool pictureWanted_ = false;
    int framesLeft_ = 1;
    bool pictureRequested_ = false;
    std::uint64_t picturesServed_ = 0;
    bool screenKeptOn_ = false;
    bool fullScreen_ = false;
    bool playerAway_ = false;
    bool canQuit_ = true;
    std::string clipboard_;
    std::vector<std::string> openedUrls_;
    std::unique_ptr<AudioDevice> audio_;
};

}  // namespace engine
