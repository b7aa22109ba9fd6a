// SPDX-License-Identifier: MIT
#include "battle/pause_hold.h"

#include "battle/rounds.h"
#include "engine/engine.h"

namespace battle {

ZB_DESCRIBE(PauseHold, engine::Component) {
    t.property("Holding", &PauseHold::Holding).property("Scale", &PauseHold::Scale);
}

void PauseHold::onStart() { rounds_ = get<Rounds>(); }

void PauseHold::Hold(Reason why) {
    if (reasons_ == 0) {
        kept_ = engine().timeScale();
        engine().setTimeScale(0.0f);
    }
    reasons_ |= why;
}

void PauseHold::Release(Reason why) {
    if (!(reasons_ & why)) return;
    reasons_ &= ~static_cast<unsigned>(why);
    if (reasons_ != 0) return;
    // A match that ended meanwhile stays stopped: its panel is up.
    const Rounds* r = rounds_.get();
    if (r && r->gameOverKey) return;
    engine().setTimeScale(kept_);
}

void PauseHold::onFrame() {
    const Rounds* r = rounds_.get();
    const bool running = r && r->Generating() && !r->gameOverKey;
    const bool away = engine().platform().playerAway();
    if (away && running && !HeldFor(Away)) Hold(Away);
    else if (!away && HeldFor(Away)) Release(Away);
}

float PauseHold::Scale() const { return reasons_ != 0 ? kept_ : engine().timeScale(); }

void PauseHold::SetScale(float scale) {
    if (reasons_ != 0) kept_ = scale > 0.0f ? scale : 0.0f;
    else engine().setTimeScale(scale);
}

}  // namespace battle
