// SPDX-License-Identifier: MIT
#pragma once
// Keeps the moments of a match worth reporting: the round in which the first life was
// lost, the round in which the lives first ran out (0 while it has not happened), and
// the final score of the first game over. It only watches the match state; it changes
// nothing.

#include "engine/component.h"

namespace content {

class MatchRecord final : public engine::Component {
    ZB_COMPONENT(MatchRecord)
public:
    int firstLifeLostRound = 0;
    int livesOutRound = 0;
    bool gameOver = false;
    int finalScore = 0;  // as the first game-over panel showed it; 0 before

private:
    void onStart() override;
    void onFrame() override;
    int startLives_ = 0;
};

// Beside it: the medals of the map, won by reaching rounds 10, 20 and 30 in a match
// that used no continue (menu/progress.h keeps them). A restart begins a new match; a
// continue, video or full, ends the chance of a medal in this one.
class MedalWatch final : public engine::Component {
    ZB_COMPONENT(MedalWatch)
public:
    bool Continued() const { return continued_; }

private:
    void onStart() override;
    void onFrame() override;
    int continues_ = 0, restarts_ = 0, round_ = 0;
    bool continued_ = false;
};

}  // namespace content
