// SPDX-License-Identifier: MIT
#pragma once
// What a watcher of a replay has in the window (zamborel --replay): a bar over the battle
// with the replay's title, the pace (paused, x1, x2, x4, x8) and the round and score as
// they stand, buttons for each pace and for the next round, and a notice once the replay
// has played to its end (or parted from the recorded match). The program reads the pace
// it is to run at from here. Keys do the same: Space pauses and plays, 1 2 4 8 pick the
// pace (F toggles x2), N plays unseen to the next round, Escape closes the window.

#include <string>

#include "engine/component.h"

namespace engine {
class Input;
class Text;
}  // namespace engine

namespace content {

class ReplayControls;
ReplayControls& buildReplayControls(engine::Engine& engine, const std::string& title);

class ReplayControls final : public engine::Component {
    ZB_COMPONENT(ReplayControls)
public:
    int speed = 1;       // drawn frames of the match per frame on the screen: 1, 2, 4 or 8
    bool paused = false;
    int jumpToRound = 0;  // above 0: play unseen until the match reaches this round
    bool ended = false;

    void Pause();
    void Play();
    void Speed1() { setSpeed(1); }
    void Speed2() { setSpeed(2); }
    void Speed4() { setSpeed(4); }
    void Speed8() { setSpeed(8); }
    void NextRound();
    // The keys above, as this frame's input has them.
    void handleKeys(const engine::Input& input);
    // The end of the replay, with what to say about it.
    void showEnd(const std::string& text);
    // Brings the status line up to date (the program calls it while paused too).
    void refresh();

private:
    friend ReplayControls& buildReplayControls(engine::Engine& engine, const std::string& title);
    void onFrame() override;
    void setSpeed(int s);

    engine::Ref<engine::Text> status_;
    engine::Ref<engine::Object> endNotice_;
    engine::Ref<engine::Text> endText_;
    engine::Ref<engine::Object> pauseButton_;
    engine::Ref<engine::Object> playButton_;
};

// Builds the bar in the engine's scene (a battle being played back) and returns it.
ReplayControls& buildReplayControls(engine::Engine& engine, const std::string& title);

}  // namespace content
