// SPDX-License-Identifier: MIT
#include "menu/menu_manager.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "match/match_state.h"
#include "menu/audio_manager.h"
#include "menu/share_screenshot.h"

namespace menu {

using engine::Ref;

ZB_DESCRIBE(MenuManager, engine::Component) {
    t.field("scene01MaxScore", &MenuManager::scene01MaxScore)
        .field("scene02MaxScore", &MenuManager::scene02MaxScore)
        .field("scene01HighScore", &MenuManager::scene01HighScore)
        .field("scene02HighScore", &MenuManager::scene02HighScore)
        .field("scene01MaxRound", &MenuManager::scene01MaxRound)
        .field("scene02MaxRound", &MenuManager::scene02MaxRound)
        .field("UnlockScene02", &MenuManager::UnlockScene02)
        .field("scene02Btn", &MenuManager::scene02Btn)
        .field("Scene01IsFinished", &MenuManager::Scene01IsFinished)
        .field("Scene02IsFinished", &MenuManager::Scene02IsFinished)
        .field("soundXtext", &MenuManager::soundXtext)
        .field("soundXtextM", &MenuManager::soundXtextM)
        .field("panelRanking", &MenuManager::panelRanking)
        .field("titleRanking", &MenuManager::titleRanking)
        .field("shareStoreLink", &MenuManager::shareStoreLink)
        .op("StartScene01", &MenuManager::StartScene01)
        .op("StartScene02", &MenuManager::StartScene02)
        .op("OpenLink", &MenuManager::OpenLink)
        .op("QuitGame", &MenuManager::QuitGame)
        .op("ResetGameKeys", &MenuManager::ResetGameKeys)
        .op("SoundOff", &MenuManager::SoundOff)
        .op("MusicOff", &MenuManager::MusicOff)
        .field("rankingNotice", &MenuManager::rankingNotice)
        .op("OpenRanking", &MenuManager::OpenRanking)
        .property("res", &MenuManager::resText)
        .op("SelectMap", &MenuManager::SelectMap)
        .op("GetRanking", &MenuManager::GetRanking)
        .op("ShareSSGM", &MenuManager::ShareSSGM);
}

namespace {
void show(const Ref<engine::Object>& o, bool visible) {
    if (o) o->setActive(visible);
}

// Writes only when the text changes, so a label that stays the same costs nothing.
void showText(const Ref<engine::Text>& label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}
}  // namespace

void MenuManager::onStart() {
    if (!instance) {
        instance = this;
        object().keepAcrossLoads();
    }
    // The rest sets up a menu's own screen. A manager that a battle made for itself
    // (started without the menu) has no labels, starts no music and asks for no banner.
    if (!scene01HighScore) return;
    if (scene02Btn) scene02Btn->interactable = false;
    AudioManager* audio = AudioManager::instance.get();
    if (audio && audio->musicKey) audio->Play("Music");
    ShowSwitchMarks(soundXtext, soundXtextM);
    engine().ads().initialize();
    engine().ads().showBanner(engine::BannerPosition::Bottom, engine::BannerSize::Smart);
}

void MenuManager::onFrame() {
    if (scene01HighScore) refreshWidgets();
    checkUnlock();
}

void MenuManager::refreshWidgets() {
    engine::Settings& s = engine().settings();
    showText(scene01HighScore, std::to_string(s.getInt("Scene01HighScore")));
    showText(scene02HighScore, std::to_string(s.getInt("Scene02HighScore")));
    showText(scene01MaxRound, std::to_string(s.getInt("Scene01MaxRound")));
    showText(scene02MaxRound, std::to_string(s.getInt("Scene02MaxRound")));
    UnlockScene02 = s.getInt("UnlockScene02") > 0;
    showText(Scene01IsFinished, s.getInt("Scene01Completed") >= 1 ? "Scene01 Is Completed" : "Scene01 Is not Completed");
    showText(Scene02IsFinished, s.getInt("Scene02Completed") >= 1 ? "Scene02 Is Completed" : "Scene02 Is not Completed");
    // Never locked again from here: only a fresh load of the menu starts it locked.
    if (UnlockScene02 && scene02Btn) scene02Btn->interactable = true;
}

void MenuManager::checkUnlock() {
    if (!battle_ && !sceneWitness_) {
        sceneWitness_ = nullptr;
        battleIsScene01_ = false;
        for (auto& o : scene().objects())
            if (!o->keptAcrossLoads() && !o->destroyRequested()) {
                sceneWitness_ = o.get();
                break;
            }
        if (match::MatchState* gm = scene().findFirst<match::MatchState>()) {
            battle_ = gm;
            battleIsScene01_ = gm->sceneName == "Scene01";
        }
    }
    if (!battle_ || !battleIsScene01_) return;
    engine::Settings& s = engine().settings();
    if (s.getInt("Scene01Completed") < 1) return;
    UnlockScene02 = true;
    if (s.getInt("UnlockScene02") != 1) s.setInt("UnlockScene02", 1);
}

void MenuManager::StartScene01() { engine().loadScene("Scene01"); }

void MenuManager::StartScene02() { engine().loadScene("Scene02"); }

void MenuManager::OpenLink(const std::string& url) { engine().platform().openUrl(url); }

void MenuManager::QuitGame() { engine().platform().requestQuit(); }

void MenuManager::ResetGameKeys() {
    engine().settings().deleteAll();
    // The reset's dialog says the sound switches go back to the start too: the kept
    // audio registry holds them for the rest of the run, so they go back there, and
    // the music comes back on.
    AudioManager* audio = AudioManager::instance.get();
    if (!audio) return;
    audio->soundKey = true;
    show(soundXtext, false);
    if (!audio->musicKey) {
        audio->musicKey = true;
        audio->Play("Music");
    }
    show(soundXtextM, false);
}

void MenuManager::SoundOff() { FlipSound(soundXtext); }

void MenuManager::MusicOff() { FlipMusic(soundXtextM); }

void MenuManager::OpenRanking(bool action) { show(panelRanking, action); }

void MenuManager::ShareSSGM() { ShareScreen(*this, shareStoreLink); }

}  // namespace menu
