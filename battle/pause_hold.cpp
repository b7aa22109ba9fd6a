// SPDX-License-Identifier: MIT
#include "battle/pause_hold.h"

#include "battle/rounds.h"
#include "engine/engine.h"
#include "match/match_journal.h"

namespace battle {

ZB_DESCRIBE(PauseHold, engine::Component) {
    t.property("Holding", &PauseHold::Holding).property("Scale", &PauseHold::Scale);
}

void PauseHold::onStart() {
    rounds_ = get<Rounds>();
    // Looking away is input: seen where a step takes its input, so the hold starts in
    // that very step, as a button's would (and as a replay puts it back).
    engine().addStepStartListener(engine::Ref<engine::Component>(this), [this] { lookForAway(); });
}

namespace {
// A hold moves the match's clock like the round buttons do: a replay must hold at the
// same step, or the enemies walk on in it while they stood still in the match.
bool admitted(PauseHold& hold, match::ActionKind kind, PauseHold::Reason why, void (PauseHold::*redo)(PauseHold::Reason)) {
    match::MatchJournal* journal = match::MatchJournal::of(hold.engine());
    return !journal || journal->admit({0, kind, static_cast<std::uint8_t>(why), 0.0f, 0.0f},
                                      [h = engine::Ref<PauseHold>(hold), redo, why] {
                                          if (h) (h.get()->*redo)(why);
                                      });
}
}  // namespace

void PauseHold::Hold(Reason why) {
    if (reasons_ & why) return;
    if (!admitted(*this, match::ActionKind::Hold, why, &PauseHold::Hold)) return;
    if (reasons_ == 0) {
        kept_ = engine().timeScale();
        engine().setTimeScale(0.0f);
    }
    reasons_ |= why;
}

void PauseHold::Release(Reason why) {
    if (!(reasons_ & why)) return;
    if (!admitted(*this, match::ActionKind::Release, why, &PauseHold::Release)) return;
    reasons_ &= ~static_cast<unsigned>(why);
    if (reasons_ != 0) return;
    // A match that ended meanwhile stays stopped: its panel is up.
    const Rounds* r = rounds_.get();
    if (r && r->gameOverKey) return;
    engine().setTimeScale(kept_);
}

void PauseHold::lookForAway() {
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
