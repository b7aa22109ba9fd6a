// SPDX-License-Identifier: MIT
#pragma once
// The ranking's widgets: the row of a ranking list, the menu's ranking panel content
// (map controls and the list), the battle's new-score panel, and the hosted
// leaderboard's demonstration scene.

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace menu {
class MenuManager;
}  // namespace menu

namespace battle {
class GameManager;
class Rounds;
}  // namespace battle

namespace content {

// One ranking row (place, name, score), tagged for the list to find. Its visible part
// is as wide as the list it is put in (inside the list's padding), whatever width the
// row itself is given: RankingRowFit keeps it so.
engine::Template rankingRow(float height);

class RankingRowFit final : public engine::Component {
    ZB_COMPONENT(RankingRowFit)
public:
    engine::Ref<engine::RectTransform> back, name, score;

private:
    void onCreate() override;
    void onFrame() override;
    float listWidth() const;
    void fit();
    float fitted_ = -1.0f;
};

void buildLeaderboardDemo(engine::Engine& e);

struct MenuOptions;
// The menu's ranking panel content in `body`: a control per map (by its title) that
// selects it, and the list of its top ten. `panelRoot` (MenuManager.panelRanking) gets
// the list view; opening it shows the last map chosen, else the first.
void buildRankingPanel(engine::Object& body, engine::Object& panelRoot, menu::MenuManager& manager,
                       const MenuOptions& options);

// The new-score panel of a battle, hidden: showing Rounds.newScorePanel opens it. Its
// name field is GameManager.nameInput (kept in upper case), its score label
// Rounds.scoreSaveRanking, its send control GameManager.SaveScoreAndSend.
void buildNewScorePanel(engine::Engine& e, battle::GameManager& gm, battle::Rounds& rounds);

}  // namespace content
