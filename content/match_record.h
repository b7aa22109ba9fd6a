#pragma once
// Keeps the moments of a match worth reporting: the round in which the first life was
// lost and the round in which the lives first ran out (0 while it has not happened).
// It only watches the match state; it changes nothing.

#include "engine/component.h"

namespace content {

class MatchRecord final : public engine::Component {
    ZB_COMPONENT(MatchRecord)
public:
    int firstLifeLostRound = 0;
    int livesOutRound = 0;

private:
    void onStart() override;
    void onFrame() override;
    int startLives_ = 0;
};

}  // namespace content
