// SPDX-License-Identifier: MIT
#pragma once
// The round controller of a battle scene, on the object that also holds GameManager.
// It owns the round number and the current enemy class, turns the wave table into the
// size and pace of the current wave for the spawner, runs the start, pause and
// fast-forward buttons through the global time scale, and closes a round in the first
// frame, once its timer has passed the wave's pace plus one second and the spawner has
// released the whole wave, in which no object tagged "Enemy" exists: it pays the bonus
// and advances round and class (1..7, then 1 again; the round number grows without end).
//
// The end of the match shares this class: once the lives are out it opens the
// game-over panel with the round and the final score (and the new-score panel when
// the score reaches the stored tenth place of the map's ranking) and stops time. From
// there a restart goes back to round 1 with the start money and lives, and the two
// continues clear the field of enemies, keep towers, round and score, and wait at
// time scale 0 for start: the video continue (20 lives, +1000) once per two closed
// rounds, the full continue (100 lives, +10000) once per match.

#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {
class Button;
class Text;
class UiImage;
}  // namespace engine

namespace battle {

class EnemyGenerator;
class PauseHold;

// One row of the wave table; row k - 1 serves enemy class k.
struct RoundsValues {
    int maxEnemyCount = 0;
    float maxGenerationRate = 0.0f;
};

class Rounds final : public engine::Component {
    ZB_COMPONENT(Rounds)
public:
    // Enemies of a wave from its row's base count: base + round when the base is above
    // 1, otherwise exactly one enemy whatever the round (wrap-around, never overflows).
    static int WaveSize(int rowMaxEnemyCount, int round);

    int maxEnemycount = 0;         // recomputed every frame
    float maxGenerationRate = 0.0f;  // recomputed every frame
    int counterSpeed = 0;
    engine::Ref<engine::Object> start;
    engine::Ref<engine::Object> pause;
    engine::Ref<engine::Object> speed;
    engine::Ref<engine::Object> newGamePanel;
    engine::Ref<engine::Object> rewardPanel;
    engine::Ref<engine::Button> rewBtn;
    engine::Ref<engine::Object> fullContinuePanel;
    engine::Ref<engine::Text> roundGameOver;
    engine::Ref<engine::Text> scoreGameOver;
    engine::Ref<engine::Text> scoreSaveRanking;
    std::vector<RoundsValues> roundValues;
    int rewardRounds = 0;
    bool fullContinueUsed = false;
    bool gameOverKey = false;
    engine::Ref<engine::Object> newScorePanel;

    void StartRound();
    void PauseRound();
    void SpeedRound();
    void NextRound();
    void Restart();
    // false: the video continue (a rewarded video, granted whatever its outcome);
    // true: the full continue.
    void RewardLives(bool fullContinue);
    // The rewarded video's completion callback: only a debug line.
    void CompleteMethod(bool completed, const std::string& advertiser);
    void CancelReward();

    // Read-outs of the working state (debug overlay, scenarios, tests).
    int CurrentRound() const { return round; }
    int CurrentClass() const { return enemyCcount; }
    float RoundTimer() const { return timer; }
    bool Generating() const { return startGenerating; }
    // The wave the table gives `enemyClass` in `round`, and the class of the round
    // after this one (the classes go round 1..7): what the HUD announces.
    int WaveSizeFor(int round, int enemyClass) const;
    int NextClass() const;
    // The spawner has let out every enemy of the current wave (always, without one).
    bool WaveReleased() const;

private:
    void onStart() override;
    void onFrame() override;
    void CloseRound();
    float matchScale() const;
    void setMatchScale(float scale);
    void gameOverStep();
    void ClearTheField();
    const RoundsValues& RowFor(int enemyClass) const;

    engine::Ref<EnemyGenerator> enemyGenerator;
    int round = 1;
    int enemyCcount = 1;
    std::vector<engine::Ref<engine::Object>> enemyInScene;
    bool startGenerating = false;
    float timer = 0.0f;  // reset only by restart and continue, not by a round close
    int money = 0;       // the match's start values, for a restart
    int lives = 0;
    std::vector<engine::Ref<engine::Object>> canons;

    engine::Ref<engine::UiImage> speedImage_;  // the image of "SpeedRound", found once
    engine::Ref<PauseHold> hold_;               // on this object in a battle scene
    std::string completedKey_;                 // sceneName + "Completed", made once per name
    std::string completedKeyFor_;
};

}  // namespace battle
