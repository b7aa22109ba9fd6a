// SPDX-License-Identifier: MIT
#include "battle/game_manager.h"
#include "match/match_journal.h"

#include "battle/pause_hold.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"
#include "menu/progress.h"
#include "menu/share_screenshot.h"

namespace battle {

using engine::Ref;

// Binds the battle's HUD labels, panels and button operations to the engine, and keeps the labels
// in step with the match state. Each frame copies money, round, lives and the displayed total into
// the texts; the round itself is written by Rounds, so this code only reads it. Opening and
// closing the menu goes through PauseHold on the same object, which stops the clock and gives it
// back. The best result is saved when the component is destroyed, so leaving a battle needs no
// save call of its own.
ZB_DESCRIBE(GameManager, match::MatchState) {
    // The quoted names are separate from the C++ members: when a member is renamed, its string has
    // to stay as long as scene data or a button still refers to it.
    t.field("moneyText", &GameManager::moneyText)
        .field("roundText", &GameManager::roundText)
        .field("livesText", &GameManager::livesText)
        .field("towerDescription", &GameManager::towerDescription)
        .field("towerDescriptionPreco", &GameManager::towerDescriptionPreco)
        .field("towerRangeDesc", &GameManager::towerRangeDesc)
        .field("towerRateDesc", &GameManager::towerRateDesc)
        .field("towerDanoDesc", &GameManager::towerDanoDesc)
        .field("towerPenteDesc", &GameManager::towerPenteDesc)
        .field("towerRangeShown", &GameManager::towerRangeShown)
        .field("towerRateShown", &GameManager::towerRateShown)
        .field("towerDanoShown", &GameManager::towerDanoShown)
        .field("towerPenteShown", &GameManager::towerPenteShown)
        .field("imagemArma", &GameManager::imagemArma)
        .field("imgPistola", &GameManager::imgPistola)
        .field("imgMolotov", &GameManager::imgMolotov)
        .field("imgUzi", &GameManager::imgUzi)
        .field("imgFumaca", &GameManager::imgFumaca)
        .field("imgAk47", &GameManager::imgAk47)
        .field("imgGranada", &GameManager::imgGranada)
        .field("imgG3", &GameManager::imgG3)
        .field("imgPonto50", &GameManager::imgPonto50)
        .field("imgBazuca", &GameManager::imgBazuca)
        .field("menuPanelX", &GameManager::menuPanelX)
        .field("arrasta", &GameManager::arrasta)
        .field("scoreText", &GameManager::scoreText)
        .field("DefinedRounds", &GameManager::DefinedRounds)
        .field("soundXtext", &GameManager::soundXtext)
        .field("soundXtextM", &GameManager::soundXtextM)
        .field("videoPlayerScreen", &GameManager::videoPlayerScreen)
        .field("nameInput", &GameManager::nameInput)
        .field("sentScoreNote", &GameManager::sentScoreNote)
        .field("shareStoreLink", &GameManager::shareStoreLink)
        .op("ShowMenuPanel", &GameManager::ShowMenuPanel)
        .op("HideTextOfAll", &GameManager::HideTextOfAll)
        .op("BackToMenu", &GameManager::BackToMenu)
        .op("SoundOff", &GameManager::SoundOff)
        .op("MusicOff", &GameManager::MusicOff)
        .op("OpenLink", &GameManager::OpenLink)
        .op("HideVideo", &GameManager::HideVideo)
        .op("SaveProgress", &GameManager::SaveProgress)
        .op("SaveScoreAndSend", &GameManager::SaveScoreAndSend)
        .op("UperCaseInput", &GameManager::UperCaseInput)
        .op("ShareSSGM", &GameManager::ShareSSGM)
        .op("SetTextOfPistola", &GameManager::SetTextOfPistola)
        .op("SetTextOfUzi", &GameManager::SetTextOfUzi)
        .op("SetTextOfFumaca", &GameManager::SetTextOfFumaca)
        .op("SetTextOfGranada", &GameManager::SetTextOfGranada)
        .op("SetTextOfMolotov", &GameManager::SetTextOfMolotov)
        .op("SetTextOfAk47", &GameManager::SetTextOfAk47)
        .op("SetTextOfG3", &GameManager::SetTextOfG3)
        .op("SetTextOfPonto50", &GameManager::SetTextOfPonto50)
        .op("SetTextOfBazuca", &GameManager::SetTextOfBazuca);
}

namespace {
// An unset reference is skipped, so a scene without one of the panels still works.
void show(const Ref<engine::Object>& o, bool visible) {
    if (o) o->setActive(visible);
}
void setText(const Ref<engine::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}
}  // namespace

// The base class sets itself up first. The upgrade panel is looked up by name once here, and
// HideTextOfAll copes with a scene that has none.
void GameManager::onCreate() {
    MatchState::onCreate();
    instance = scene().findFirst<GameManager>();
    upgradeTowerPanel = scene().find("UpgradeTowerPanel");
    engine().platform().keepScreenOn(true);
    remainedLives = lives;
}

void GameManager::onFrame() {
    setText(moneyText, std::to_string(money));
    setText(roundText, std::to_string(round));
    setText(livesText, std::to_string(lives));
    // Keep this a bare number: SaveScoreAndSend may parse the label back as a whole decimal, and a
    // prefix or separator would make it fall back to counting the total again.
    setText(scoreText, std::to_string(displayedTotal(score, round)));
}

void GameManager::onDestroy() { SaveProgress(); }

// Rounds also calls this at a game over and in Restart, there before the score is zeroed. Both
// conditions must hold to skip: score 0 in round 2 is recorded, and so is any positive score in
// round 1.
void GameManager::SaveProgress() {
    // A match that has earned nothing yet (still round 1, no hit) shows only the round
    // bonus: opening a map and leaving it is no record.
    if (score <= 0 && round <= 1) return;
    menu::RecordProgress(engine().settings(), sceneName, displayedTotal(score, round), round);
}

void GameManager::ShowMenuPanel() {
    // A player who opens the menu expects the match to wait; closing it gives back
    // the speed it had.
    if (auto* hold = get<PauseHold>()) hold->Hold(PauseHold::Menu);
    show(menuPanelX, true);
    show(bgMenu, true);
    show(towerDescriptionPanel, false);
    menu::ShowSwitchMarks(soundXtext, soundXtextM);
}

// Also serves when the menu was never open, since Release ignores a reason that is not held. A
// match at scale 2 when the menu opened returns to 2, unless the player is still away or the match
// is over.
void GameManager::HideTextOfAll() {
    if (auto* hold = get<PauseHold>()) hold->Release(PauseHold::Menu);
    show(menuPanelX, false);
    show(bgMenu, false);
    show(arrasta, false);
    show(towerDescriptionPanel, false);
    if (upgradeTowerPanel) {
        // Scale 0 takes the panel out of the way of taps, which a transparent group at full size
        // would still catch. Showing it again means restoring the scale, the alpha and the
        // interactable flag together.
        upgradeTowerPanel->transform().setLocalScale({0, 0, 0});
        if (auto* group = upgradeTowerPanel->get<engine::Group>()) {
            group->alpha = 0.0f;
            group->interactable = false;
        }
    }
}

// When the journal does not admit the action now, nothing happens here; the callback handed to it
// runs this method again.
void GameManager::BackToMenu() {
    if (match::MatchJournal* journal = get<match::MatchJournal>())
        if (!journal->admit({0, match::ActionKind::Leave}, [this] { BackToMenu(); })) return;
    // Set on the engine directly, because PauseHold::SetScale would only change the kept value
    // while the menu holds the match, and the clock would still be at 0 when the next scene is
    // asked for.
    engine().setTimeScale(1.0f);
    engine().loadScene("Menu");
}

void GameManager::SoundOff() { menu::FlipSound(soundXtext); }

void GameManager::MusicOff() { menu::FlipMusic(soundXtextM); }

void GameManager::OpenLink(const std::string& url) { engine().platform().openUrl(url); }

void GameManager::ShareSSGM() { menu::ShareScreen(*this, shareStoreLink); }

// The video screen is hidden before either advert is requested, so closing it does not depend on
// them.
void GameManager::HideVideo() {
    show(videoPlayerScreen, false);
    engine().ads().showBanner(engine::BannerPosition::Bottom, engine::BannerSize::Smart);
    engine().ads().showInterstitial();
}

}  // namespace battle
