// SPDX-License-Identifier: MIT
#pragma once
// The state of one match that everything on the field moves: money, round, enemy
// class, lives and score, the map the match is played on, and the battle's shared
// panels that the towers' upgrade panel hides and shows. Enemies pay into it and cost
// lives from it, towers spend from it and score into it; none of them needs the rest
// of the battle. The battle's GameManager is this state with its HUD, panels and
// buttons, so `MatchState::instance` and `GameManager::instance` name the same object.

#include <string>

#include "engine/component.h"

namespace engine {
class Object;
}

namespace match {

class MatchState : public engine::Component {
    ZB_COMPONENT(MatchState)
public:
    static constexpr engine::Instance<MatchState> instance{};

    int money = 600;
    int round = 1;
    int enemyCcount = 1;
    int lives = 10;
    int score = 0;
    std::string sceneName;  // the battle scene's own name ("Scene01")

    engine::Ref<engine::Object> towerDescriptionPanel;  // the weapon catalogue panel
    engine::Ref<engine::Object> imgemArmaUp;            // the upgrade panel's weapon picture
    engine::Ref<engine::Object> bgMenu;                 // the shade behind an open panel

    // The displayed total: score + round × 200 in 32-bit arithmetic, never below 0.
    static int displayedTotal(int score, int round);

protected:
    void onCreate() override;
};

}  // namespace match
