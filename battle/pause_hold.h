// SPDX-License-Identifier: MIT
#pragma once
// Holds the match still while the player is not looking at it: the in-battle menu is
// open, the window has lost the focus, the page is hidden or the phone is held
// upright. On the object that also holds GameManager and Rounds.
//
// The first reason to hold keeps the time scale the match had and sets it to 0; the
// last one to end gives it back. The round buttons set the scale through SetScale, so
// a choice the player makes meanwhile (start, pause, fast-forward, pressed behind the
// menu) is what comes back. Nothing else of the time-scale states changes: start,
// pause and fast-forward, the game over and the continues work as they did, and a
// match that is over is never started again by a hold that ends.
//
// Only a running round is held for looking away (a match waiting for start, or over,
// stands still anyway); the menu holds whatever the state, so closing it always gives
// back what it took.

#include "engine/component.h"

namespace battle {

class Rounds;

class PauseHold final : public engine::Component {
    ZB_COMPONENT(PauseHold)
public:
    // The values are those a replay names the reasons by (match/replay_record.h).
    enum Reason : unsigned { Menu = 1u, Away = 2u };

    void Hold(Reason why);
    void Release(Reason why);
    bool Holding() const { return reasons_ != 0; }
    bool HeldFor(Reason why) const { return (reasons_ & why) != 0; }
    // The match's own time scale: the engine's, or while held the one that comes back.
    float Scale() const;
    void SetScale(float scale);

private:
    void onStart() override;
    void lookForAway();

    engine::Ref<Rounds> rounds_;
    unsigned reasons_ = 0;
    float kept_ = 1.0f;
};

}  // namespace battle
