// SPDX-License-Identifier: MIT
#include "content/match_record.h"

#include <charconv>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "match/counts.h"
#include "menu/progress.h"

namespace content {

// Follows a match from components that look up the GameManager and Rounds on their own object.
// MatchRecord keeps the rounds in which lives were first lost and ran out, and the final score;
// MedalWatch reports each new round to menu::RecordMedals until a continue is used. Both compare
// the current frame with values taken in onStart.
ZB_DESCRIBE(MatchRecord, engine::Component) {
    t.field("firstLifeLostRound", &MatchRecord::firstLifeLostRound)
        .field("livesOutRound", &MatchRecord::livesOutRound)
        .field("gameOver", &MatchRecord::gameOver)
        .field("finalScore", &MatchRecord::finalScore);
}

void MatchRecord::onStart() {
    if (auto* gm = object().get<battle::GameManager>()) startLives_ = gm->lives;
}

void MatchRecord::onFrame() {
    auto* gm = object().get<battle::GameManager>();
    if (!gm) return;
    // Zero means not yet, so the round is written once and later losses leave it alone.
    if (firstLifeLostRound == 0 && gm->lives < startLives_) firstLifeLostRound = gm->round;
    if (livesOutRound == 0 && gm->lives <= 0) livesOutRound = gm->round;
    auto* rounds = object().get<battle::Rounds>();
    if (!gameOver && rounds && rounds->gameOverKey) {
        gameOver = true;
        const std::string& shown = rounds->scoreGameOver ? rounds->scoreGameOver->text : std::string();
        // The number must fill the whole text: "1250" is taken, while "1 250" stops after the 1,
        // and that partial result is then replaced by displayedTotal.
        auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), finalScore);
        if (shown.empty() || ec != std::errc() || end != shown.data() + shown.size())
            finalScore = battle::GameManager::displayedTotal(gm->score, gm->round);
    }
}

ZB_DESCRIBE(MedalWatch, engine::Component) { t.property("Continued", &MedalWatch::Continued); }

void MedalWatch::onStart() {
    continues_ = match::counted(engine(), match::Count::continuesUsed);
    restarts_ = match::counted(engine(), match::Count::restarts);
}

void MedalWatch::onFrame() {
    const int restarts = match::counted(engine(), match::Count::restarts);
    const int continues = match::counted(engine(), match::Count::continuesUsed);
    // Checked before the continues, so that a counter that moved along with the restart becomes
    // the new baseline and does not mark the fresh match as continued.
    if (restarts != restarts_) {
        // A new match, from round 1: nothing continued in it yet.
        restarts_ = restarts;
        continues_ = continues;
        continued_ = false;
        round_ = 0;
    }
    if (continues != continues_) {
        continues_ = continues;
        continued_ = true;
    }
    auto* gm = object().get<battle::GameManager>();
    auto* rounds = object().get<battle::Rounds>();
    if (!gm || !rounds || continued_) return;
    const int round = rounds->CurrentRound();
    if (round == round_) return;
    round_ = round;
    menu::RecordMedals(engine().settings(), gm->sceneName, round);
}

}  // namespace content
