#include "content/match_record.h"

#include "battle/game_manager.h"

namespace content {

ZB_DESCRIBE(MatchRecord, engine::Component) {
    t.field("firstLifeLostRound", &MatchRecord::firstLifeLostRound).field("livesOutRound", &MatchRecord::livesOutRound);
}

void MatchRecord::onStart() {
    if (auto* gm = object().get<battle::GameManager>()) startLives_ = gm->lives;
}

void MatchRecord::onFrame() {
    auto* gm = object().get<battle::GameManager>();
    if (!gm) return;
    if (firstLifeLostRound == 0 && gm->lives < startLives_) firstLifeLostRound = gm->round;
    if (livesOutRound == 0 && gm->lives <= 0) livesOutRound = gm->round;
}

}  // namespace content
