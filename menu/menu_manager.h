// SPDX-License-Identifier: MIT
#pragma once
// The menu's controller. It starts the two maps, shows the stored progress of each,
// keeps the second map locked until the first is completed, switches sound and music,
// opens a link, quits, wipes the stored settings, and shows or hides the ranking panel.
//
// The first MenuManager that becomes active is `instance` and is kept across scene
// loads: in a battle it goes on watching for the first map's completion and unlocks
// the second one at that moment. Each later load of the menu brings another manager,
// which drives that menu's widgets while `instance` stays the first; the kept one
// skips its widget refresh once its own labels are gone with their scene.

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "ranking/lb_types.h"

namespace match {
class MatchState;
}

namespace engine {
namespace database {
class Reference;
struct Snapshot;
}  // namespace database
class Button;
class Text;
}  // namespace engine

namespace menu {

class MenuManager final : public engine::Component {
    ZB_COMPONENT(MenuManager)
public:
    static constexpr engine::Instance<MenuManager> instance{};

    int scene01MaxScore = 0;  // kept for the scene data; nothing reads them
    int scene02MaxScore = 0;
    engine::Ref<engine::Text> scene01HighScore;
    engine::Ref<engine::Text> scene02HighScore;
    engine::Ref<engine::Text> scene01MaxRound;
    engine::Ref<engine::Text> scene02MaxRound;
    bool UnlockScene02 = false;
    engine::Ref<engine::Button> scene02Btn;
    engine::Ref<engine::Text> Scene01IsFinished;
    engine::Ref<engine::Text> Scene02IsFinished;
    engine::Ref<engine::Object> soundXtext;
    engine::Ref<engine::Object> soundXtextM;
    engine::Ref<engine::Object> panelRanking;
    engine::Ref<engine::Object> titleRanking;
    std::string shareStoreLink;  // from the config: the store listing a share carries
    ranking::LeaderboardResult res;  // the last ranking this manager assembled, sorted

    void StartScene01();
    void StartScene02();
    void OpenLink(const std::string& url);
    void QuitGame();
    void ResetGameKeys();
    void SoundOff();
    void MusicOff();
    void OpenRanking(bool action);
    // Shares the screen at the end of this frame (menu/share_screenshot.h).
    void ShareSSGM();

    // The online ranking (menu_ranking.cpp). SelectMap stores the map ("Mapa"), titles
    // the panel in the menu and reads its ranking; GetRanking reads the stored map's;
    // ConectRanking, the read's answer, sorts it after the seed entry, stores its tenth
    // score as "lastHighScore" (0 below ten entries) and, in the menu, fills the list.
    void SelectMap(const std::string& mapaAtual);
    void GetRanking();
    void ConectRanking(const engine::database::Reference& sender, const engine::database::Snapshot& snapshot);
    // Orders the reads of all managers: the one with the highest number read last (0:
    // none yet).
    std::uint64_t rankingRead() const { return rankingRead_; }
    // `res` as its JSON document, for scripts and tools.
    std::string resText() const { return ranking::leaderboardResultText(res); }

private:
    void onStart() override;
    void onFrame() override;
    void refreshWidgets();
    void checkUnlock();

    // The battle's match state (its GameManager), found once per loaded scene;
    // `sceneWitness_` is an object of the scene it was looked for in, so a new load is
    // noticed when that object is gone.
    engine::Ref<match::MatchState> battle_;
    engine::Ref<engine::Object> sceneWitness_;
    bool battleIsScene01_ = false;
    std::uint64_t rankingRead_ = 0;
};

}  // namespace menu
