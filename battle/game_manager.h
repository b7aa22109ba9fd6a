// SPDX-License-Identifier: MIT
#pragma once
// The shared state of one battle: the match state (money, round, enemy class, lives
// and score, match/match_state.h) with the HUD that shows it every frame (paused or
// not), the battle's panels and weapon pictures, and the small operations the
// battle's buttons call. Every other battle component reaches it through `instance`;
// enemies and towers see only its match state. It decides nothing about the match:
// rounds, spawning and game over live in Rounds and EnemyGenerator, which read and
// write it.

#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/sprite.h"
#include "match/match_state.h"

namespace engine {
class Text;
class InputField;
}  // namespace engine

namespace battle {

class GameManager final : public match::MatchState {
    ZB_COMPONENT(GameManager)
public:
    static constexpr engine::Instance<GameManager> instance{};

    engine::Ref<engine::Text> moneyText;
    engine::Ref<engine::Text> roundText;
    engine::Ref<engine::Text> livesText;
    engine::Ref<engine::Text> towerDescription;
    engine::Ref<engine::Text> towerDescriptionPreco;
    engine::Ref<engine::Text> towerRangeDesc;
    engine::Ref<engine::Text> towerRateDesc;
    engine::Ref<engine::Text> towerDanoDesc;
    engine::Ref<engine::Text> towerPenteDesc;
    // Beside the catalogue's fixed texts: the weapon's own numbers, in the units, order
    // and words of the tower's panel (range, fire rate, damage, magazine).
    engine::Ref<engine::Text> towerRangeShown;
    engine::Ref<engine::Text> towerRateShown;
    engine::Ref<engine::Text> towerDanoShown;
    engine::Ref<engine::Text> towerPenteShown;
    engine::Ref<engine::Object> imagemArma;
    std::shared_ptr<const engine::Sprite> imgPistola, imgMolotov, imgUzi, imgFumaca, imgAk47, imgGranada, imgG3,
        imgPonto50, imgBazuca;
    engine::Ref<engine::Object> menuPanelX;
    engine::Ref<engine::Object> arrasta;
    engine::Ref<engine::Text> scoreText;
    int DefinedRounds = 0;
    engine::Ref<engine::Object> soundXtext;
    engine::Ref<engine::Object> soundXtextM;
    engine::Ref<engine::Object> videoPlayerScreen;
    engine::Ref<engine::Object> nameInput;
    // Under the new-score panel, on the game-over panel: what became of the score sent.
    engine::Ref<engine::Text> sentScoreNote;
    std::string shareStoreLink;  // from the config: the store listing a share carries

    void ShowMenuPanel();
    void HideTextOfAll();
    void BackToMenu();
    void SoundOff();
    void MusicOff();
    void OpenLink(const std::string& url);
    void HideVideo();
    // Shares the screen at the end of this frame, paused or not (menu/share_screenshot.h).
    void ShareSSGM();
    // Hands this match's displayed total and round to the map's stored best
    // (menu/progress.h). Runs by itself when the battle scene goes (back to the menu,
    // another load, the program closing); the end of a match calls it too.
    void SaveProgress();

    // The new-score panel and the ranking (game_manager_ranking.cpp). SaveScoreAndSend
    // sends the score the panel shows (else the HUD's) under the typed name to the
    // battle's map; an empty name only focuses the field. The note on the game-over
    // panel under it says what became of the score: on its way, in the ranking, or
    // waiting for the ranking to answer (kept, and sent at a later start if need be),
    // or refused. UperCaseInput keeps the name in upper case. SetNewScore makes one
    // record under a key of its own, hands it to the engine's outbox (which keeps it
    // until the database holds it) and reads the ranking again.
    void SaveScoreAndSend();
    void UperCaseInput();
    void SetNewScore(int newScore, const std::string& newName, const std::string& map);
    // The key of the score sent last from this battle; empty before any.
    const std::string& sentScoreKey() const { return sentScoreKey_; }

    // The weapon catalogue panel (weapon_catalogue.cpp): fills it for one shop weapon.
    void SetTextOfPistola();
    void SetTextOfUzi();
    void SetTextOfFumaca();
    void SetTextOfGranada();
    void SetTextOfMolotov();
    void SetTextOfAk47();
    void SetTextOfG3();
    void SetTextOfPonto50();
    void SetTextOfBazuca();

private:
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;
    // A battle's score is for its own map: it is selected (and its threshold read) as
    // the battle starts, once the kept menu manager is there.
    engine::Routine SelectOwnMap();
    // Keeps sentScoreNote saying what becomes of the score under `key`.
    engine::Routine WatchSentScore(std::string key, int points, std::string name);

    int remainedLives = 0;
    engine::Ref<engine::Object> upgradeTowerPanel;
    std::string sentScoreKey_;
};

}  // namespace battle
