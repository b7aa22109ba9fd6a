// SPDX-License-Identifier: MIT
#include "match/match_state.h"

#include "engine/math.h"
#include "engine/scene.h"

namespace match {

ZB_DESCRIBE(MatchState, engine::Component) {
    t.field("money", &MatchState::money)
        .field("round", &MatchState::round)
        .field("enemyCcount", &MatchState::enemyCcount)
        .field("lives", &MatchState::lives)
        .field("score", &MatchState::score)
        .field("sceneName", &MatchState::sceneName)
        .field("towerDescriptionPanel", &MatchState::towerDescriptionPanel)
        .field("imgemArmaUp", &MatchState::imgemArmaUp)
        .field("bgMenu", &MatchState::bgMenu);
}

void MatchState::onCreate() { instance = scene().findFirst<MatchState>(); }

int MatchState::displayedTotal(int score, int round) {
    int total = engine::wrapAdd(score, engine::wrapMul(round, 200));
    return total < 0 ? 0 : total;
}

}  // namespace match
