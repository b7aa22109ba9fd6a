// SPDX-License-Identifier: MIT
#include "replay/player.h"

#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "battle/rounds.h"
#include "engine/engine.h"
#include "engine/reflect.h"
#include "engine/ui.h"
#include "match/match_journal.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/shoot.h"
#include "towers/tags.h"
#include "towers/upgrade_tower.h"

namespace replay {

namespace {

// Plays a recorded match again and judges whether it goes the same way. The start restores the
// random stream, loads the map and hooks in a step function, which first checks that the stream
// began as recorded, then on each step compares state hashes and feeds the due actions to the game
// through the match journal. Once the journal's step passes the recorded last one, the outcomes
// are compared. Findings gather in the verdict, and after it is finished the hook does nothing. A
// refused action stops the playback, while a differing hash is only counted.
std::string describe(const Action& a) {
    std::string s = std::string(match::actionName(a.kind)) + " at step " + std::to_string(a.step);
    if (a.kind == ActionKind::PlaceTower) s += " (" + std::string(match::kWeaponNames[a.arg]) + ")";
    if (match::hasPoint(a.kind)) s += " at (" + engine::formatValue(a.x) + ", " + engine::formatValue(a.y) + ")";
    return s;
}

// The placed tower standing exactly at the point (towers never move once placed).
towers::UpgradeTower* towerAt(engine::Scene& scene, float x, float y) {
    for (engine::Object* o : scene.withTag(towers::CanonTag())) {
        auto* shoot = o->get<towers::Shoot>();
        // Only a tower with startShooting set counts as placed, and one already due for
        // destruction no longer does, though the tag search can still return it.
        if (!shoot || !shoot->startShooting || o->destroyRequested()) continue;
        const engine::Vec3 p = o->transform().position();
        // Exact float equality is meant: the recorded point has to be the very position the tower
        // was given, so a tower at 1.5 is not found by 1.5000001.
        if (p.x == x && p.y == y) return o->get<towers::UpgradeTower>();
    }
    return nullptr;
}

}  // namespace

Player::Player(engine::Engine& engine, Replay replay) : engine_(engine), replay_(std::move(replay)) {}

void Player::start() {
    // Restored before the load, so that whatever the scene draws while it comes up already comes
    // from the recorded stream.
    engine_.random().restore({replay_.header.streamState, replay_.header.streamInc});
    // Loaded between frames: the next step is the match's first, its input included.
    engine_.loadSceneNow(replay_.header.map);
    // The hook keeps a bare pointer to this player, which must therefore stay alive and in place
    // as long as the engine can call it.
    engine_.addInputHook([this](engine::Engine&) { onStep(); });
}

std::uint32_t Player::step() const {
    match::MatchJournal* journal = match::MatchJournal::of(engine_);
    // Reads 0 until the first hooked step has found the journal, even if the scene is already
    // loaded.
    return journal && loaded_ ? journal->step() : 0;
}

void Player::onStep() {
    if (verdict_.finished) return;
    match::MatchJournal* journal = match::MatchJournal::of(engine_);
    if (!journal) {
        verdict_.refused = "the map " + replay_.header.map + " did not load";
        verdict_.finished = true;
        return;
    }
    if (!loaded_) {
        loaded_ = true;
        journal->beginPlayback();
        // A stream that differs at the start would make the later comparisons meaningless, so
        // nothing is applied.
        if (journal->header().streamState != replay_.header.streamState ||
            journal->header().streamInc != replay_.header.streamInc) {
            verdict_.refused = "the match did not start where the replay's did";
            verdict_.finished = true;
            return;
        }
    }
    // Compared before the end is tested, so hashes added by the last step still count.
    compareHashes(*journal);
    const std::uint32_t m = journal->step();
    // The last recorded step still gets its actions: with 500 steps recorded, step 500 applies
    // what is due and step 501 ends the playback.
    if (m > replay_.outcome.steps) {
        end(*journal);
        return;
    }
    applyDue(*journal, m);
}

void Player::compareHashes(const match::MatchJournal& journal) {
    const auto& played = journal.hashes();
    // Each hash is compared once, as soon as both lists have it; hashes beyond the shorter list
    // stay unchecked and show only in the count.
    while (verdict_.hashesChecked < played.size() && verdict_.hashesChecked < replay_.hashes.size()) {
        const std::uint32_t i = verdict_.hashesChecked++;
        // Index 0 belongs to step kHashEvery, index 2 to three times that. Only the first mismatch
        // is kept, as later ones may merely follow from it.
        if (played[i] == replay_.hashes[i]) ++verdict_.hashesMatched;
        else if (!verdict_.firstMismatchStep) verdict_.firstMismatchStep = (i + 1) * match::kHashEvery;
    }
}

void Player::applyDue(match::MatchJournal& journal, std::uint32_t m) {
    // Actions run in recorded order. At step 40, with actions at 40, 40 and 41, the first two run
    // now and the third waits.
    while (nextAction_ < replay_.actions.size() && replay_.actions[nextAction_].step <= m) {
        const Action& a = replay_.actions[nextAction_++];
        // An action whose step is already behind is refused rather than applied late. The index
        // has moved on by now, so the message below counts actions from 1.
        std::string why = a.step < m ? "its step had passed" : apply(journal, a);
        if (!why.empty()) {
            verdict_.refused = "action " + std::to_string(nextAction_) + ", " + describe(a) + ": " + why;
            verdict_.finished = true;
            return;
        }
    }
}

std::string Player::apply(match::MatchJournal& journal, const Action& a) {
    battle::GameManager* gm = battle::GameManager::instance.get();
    battle::Rounds* rounds = gm ? gm->get<battle::Rounds>() : nullptr;
    if (!gm || !rounds) return "no match is running";
    engine::Scene& scene = engine_.scene();
    // Kept for the check at the bottom, which expects the journal to have grown by exactly one
    // action.
    const std::size_t before = journal.actions().size();
    std::string why;
    // On a miss this sets the reason and returns null; the tower cases then skip their call, and
    // the reason is returned after the switch.
    auto needTower = [&]() -> towers::UpgradeTower* {
        towers::UpgradeTower* t = towerAt(scene, a.x, a.y);
        if (!t) why = "no tower stands there";
        return t;
    };
    switch (a.kind) {
        case ActionKind::PlaceTower: {
            engine::Object* slot = scene.find(match::kWeaponNames[a.arg]);
            auto* shop = slot ? slot->get<towers::DragTowersToPlayGround>() : nullptr;
            if (!shop) return "the shop has no such weapon";
            bool placed = false;
            journal.apply([&] { placed = shop->PlaceAt({a.x, a.y, 0.0f}); });
            // The reason is worked out after the failure: money below the price is named first,
            // and any other failure is put down to the spot.
            if (!placed) return gm->money < shop->towerPrice ? "too little money" : "the spot is not free";
            break;
        }
        case ActionKind::OpenTower:
            if (towers::UpgradeTower* t = needTower()) {
                journal.apply([&] {
                    // As a tap on it does: every other tower lets go of its selection.
                    for (engine::Object* o : scene.withTag(towers::CanonTag()))
                        if (auto* other = o->get<towers::UpgradeTower>(); other && other != t) other->Deselect();
                    t->Open();
                });
            }
            break;
        case ActionKind::CloseTower:
            if (towers::UpgradeTower* t = needTower()) journal.apply([&] { t->Close(); });
            break;
        case ActionKind::UpgradeTower:
            if (towers::UpgradeTower* t = needTower()) {
                journal.apply([&] {
                    // The argument picks the upgrade; every value other than 0, 1 and 2 takes the
                    // last one.
                    switch (a.arg) {
                        case 0: t->UpgradeFireRate(); break;
                        case 1: t->UpgradeFireRange(); break;
                        case 2: t->UpgradeFireDano(); break;
                        default: t->UpgradeFirePente(); break;
                    }
                });
            }
            break;
        case ActionKind::SellTower:
            if (towers::UpgradeTower* t = needTower()) journal.apply([&] { t->SellTower(); });
            break;
        case ActionKind::Start:
            if (rounds->gameOverKey) return "the match is over";
            journal.apply([&] { rounds->StartRound(); });
            break;
        case ActionKind::Pause: journal.apply([&] { rounds->PauseRound(); }); break;
        case ActionKind::FastForward: journal.apply([&] { rounds->SpeedRound(); }); break;
        case ActionKind::ContinueVideo:
            if (!rounds->gameOverKey) return "no game over to continue from";
            // The button's state stands for the offer: a missing button or one that cannot be
            // pressed refuses the action.
            if (!rounds->rewBtn || !rounds->rewBtn->interactable) return "the video continue is not offered";
            journal.apply([&] { rounds->RewardLives(false); });
            break;
        case ActionKind::ContinueFull:
            if (!rounds->gameOverKey) return "no game over to continue from";
            if (rounds->fullContinueUsed) return "the full continue was used already";
            journal.apply([&] { rounds->RewardLives(true); });
            break;
        case ActionKind::Restart: journal.apply([&] { rounds->Restart(); }); break;
        case ActionKind::Hold:
        case ActionKind::Release: {
            auto* hold = gm->get<battle::PauseHold>();
            if (!hold) return "the match cannot be held";
            const auto reason = static_cast<battle::PauseHold::Reason>(a.arg);
            journal.apply([&] { a.kind == ActionKind::Hold ? hold->Hold(reason) : hold->Release(reason); });
            break;
        }
        // A Leave is accepted only as the last action, in end(); one that falls due while steps
        // are still being played is refused.
        case ActionKind::Leave: return "leaving before the match's end";
    }
    if (!why.empty()) return why;
    // Done as recorded: the journal took exactly this action, at this step.
    const auto& taken = journal.actions();
    // A call that did nothing adds no entry, and one recorded with another kind, point, argument
    // or step differs from the recorded action; both are refused.
    if (taken.size() != before + 1 || !(taken.back() == a)) return "the game did not take it";
    return {};
}

void Player::end(match::MatchJournal& journal) {
    // Whatever is left here lies after the last recorded step. Only a single closing Leave may
    // remain.
    if (nextAction_ < replay_.actions.size()) {
        const Action& a = replay_.actions[nextAction_];
        if (a.kind == ActionKind::Leave && nextAction_ + 1 == replay_.actions.size()) {
            // The match ends here: the menu it went back to is no part of the replay.
            journal.apply([&] { journal.admit(a); });
            ++nextAction_;
        } else {
            // Unlike the other refusals, this one does not return, so the outcome is still
            // compared below. The index has not moved on here, hence the + 1.
            verdict_.refused = "action " + std::to_string(nextAction_ + 1) + ", " + describe(a) + ": after the end";
        }
    }
    // Taken after the Leave has been admitted, so the snapshot covers the whole recorded list.
    verdict_.replayed = journal.snapshot().outcome;
    verdict_.outcomeMatches = verdict_.replayed == replay_.outcome;
    verdict_.finished = true;
}

}  // namespace replay
