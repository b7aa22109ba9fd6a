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

}  // namespace content
