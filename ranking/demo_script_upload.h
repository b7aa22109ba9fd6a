// SPDX-License-Identifier: MIT
#pragma once
// The hosted leaderboard's demonstration: stores a score, renames its user, and writes
// every list it hears of to the log, one line per entry. Its OK control swaps the start
// panel for the leaderboard panel.

#include <vector>

#include "engine/component.h"
#include "ranking/lb_types.h"

namespace ranking {

class DemoScriptUpload final : public engine::Component {
    ZB_COMPONENT(DemoScriptUpload)
public:
    void configure(engine::Ref<engine::Object> start, engine::Ref<engine::Object> leaderboard);
    void OkButtonTouched();

private:
    enum Handler { kOnLeaderboardUpdated = 1, kOnUsernameChaged = 2 };
    void onStart() override;
    void onDestroy() override;
    engine::Routine ReloadLater();
    void OnUsernameChaged(LB_ChangeUsernameResult result, const std::vector<LB_Entry>* entries);
    void OnLeaderboardUpdated(const std::vector<LB_Entry>* entries);

    engine::Ref<engine::Object> startPanel;
    engine::Ref<engine::Object> leaderBoardPanel;
};

}  // namespace ranking
