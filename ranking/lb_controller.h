// SPDX-License-Identifier: MIT
#pragma once
// The hosted leaderboard's controller: one per run (the first one made; later ones
// destroy their own object), kept across scene loads. The game talks to it; it makes
// a copy of a request template per store or rename, listens to the fetch component on
// its own object, keeps the last list it heard of and reports through two static events.

#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/scene.h"
#include "ranking/lb_types.h"
#include "ranking/static_event.h"

namespace ranking {

class LB_Controller final : public engine::Component {
    ZB_COMPONENT(LB_Controller)
public:
    static constexpr engine::Instance<LB_Controller> instance{};
    // A fetch of all scores has finished: its list, or none (nullptr) when it failed.
    static constexpr StaticEvent<const std::vector<LB_Entry>*> OnUpdatedScores{};
    // A rename has finished: its result and the list the controller now holds.
    static constexpr StaticEvent<LB_ChangeUsernameResult, const std::vector<LB_Entry>*> OnUsernameChangedFinished{};

    // Scene data. The key and the board come from the configuration, never from code.
    void configure(engine::Template storeScore, engine::Template rename, std::string apiKey, int boardId);

    void StoreScore(float score, const std::string& username);
    void ChangeUsername(const std::string& oldName, const std::string& newName);
    // Listens for the next fetch of all scores; sends nothing itself.
    void ReloadLeaderboard();
    // How many entries of the list carry exactly this name (0 without a list).
    int GetRankForUser(const std::string& username) const;
    // The list held; nullptr after a failed fetch.
    const std::vector<LB_Entry>* Entries() const { return leaderboardEntries ? &*leaderboardEntries : nullptr; }

private:
    enum Handler { kOnRequestFinished = 1, kOnChangeUsernameFinished = 2 };
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void OnRequestFinished(const std::vector<LB_Entry>* entries);
    void OnChangeUsernameFinished(LB_ChangeUsernameResult result, const std::vector<LB_Entry>* entries);

    engine::Template leaderboardStoreScore;
    engine::Template changeUsername;
    std::string API_KEY;
    int boardID = 0;
    std::optional<std::vector<LB_Entry>> leaderboardEntries = std::vector<LB_Entry>{};
};

}  // namespace ranking
