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
#include <utility>
#include <vector>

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

namespace engine {
class Settings;
}  // namespace engine

namespace menu {

// The stored setting that names the map whose ranking "lastHighScore" came from.
inline constexpr const char* kThresholdMapKey = "lastHighScoreMap";
// The score a game over of `map` must reach for the new-score panel: the tenth place
// of that map's ranking as last read, or 0 (every score may enter) when the stored
// one is another map's or none was read.
int storedThreshold(const engine::Settings& settings, const std::string& map);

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
    // A line of the ranking panel that says when its list is on its way or cannot be
    // read; empty when the list shows the title's map as read.
    engine::Ref<engine::Text> rankingNotice;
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
    // ConectRanking, the read's answer for `map`, sorts it after the seed entry, stores
    // its tenth score as "lastHighScore" (0 below ten entries) and, in the menu, fills
    // the list. An answer for a map other than the one in play (the battle's own map in
    // a battle, the panel's in the menu) is late, and changes nothing: a threshold is
    // only ever the map's own, and the list always matches its title.
    void SelectMap(const std::string& mapaAtual);
    void GetRanking();
    void ConectRanking(const engine::database::Reference& sender, const engine::database::Snapshot& snapshot,
                       const std::string& map);
    // The map whose answers count now.
    std::string mapInPlay() const;
    // The maps' display names by map name, for the panel's title ("Scene01" ->
    // "Campo Verde"); a map without one is titled by its name.
    void setMapTitles(std::vector<std::pair<std::string, std::string>> titles);
    // The map `res` is the ranking of; empty before any read.
    const std::string& rankingMap() const { return rankingMap_; }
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
    void rankingUnread(const std::string& map);
    void showNotice(const std::string& text);

    std::uint64_t rankingRead_ = 0;
    std::string rankingMap_;
    std::vector<std::pair<std::string, std::string>> mapTitles_;
};

}  // namespace menu
