// SPDX-License-Identifier: MIT
#include "ranking/lb_controller.h"

#include "engine/engine.h"
#include "ranking/lb_requests.h"

namespace ranking {

// Stands between the game and the leaderboard requests. Stores and renames go out through fresh
// copies of a template, while results come back through the request classes' static delegates. A
// result updates leaderboardEntries first and is then passed on through the controller's own
// static events. configure() has to come before a store or rename, which send the key and board it
// sets.
ZB_DESCRIBE(LB_Controller, engine::Component) {
    t.op("ReloadLeaderboard", &LB_Controller::ReloadLeaderboard);
}

void LB_Controller::configure(engine::Template storeScore, engine::Template rename, std::string apiKey, int boardId) {
    leaderboardStoreScore = std::move(storeScore);
    changeUsername = std::move(rename);
    API_KEY = std::move(apiKey);
    boardID = boardId;
}

void LB_Controller::onCreate() {
    if (!instance) {
        instance = this;
        ReloadLeaderboard();
    } else {
        // The whole object goes, not just this component, and the first controller keeps its list
        // and its listeners.
        scene().destroy(object());
    }
}

void LB_Controller::onStart() { object().keepAcrossLoads(); }

void LB_Controller::onDestroy() {
    // The delegates are static and hold lambdas that capture this, so they are emptied of them
    // here.
    LB_GetAllScores::OnFinishedDelegate.removeAll(*this);
    LB_ChangeUsername::OnFinishedDelegate.removeAll(*this);
}

void LB_Controller::ReloadLeaderboard() {
    [[maybe_unused]] LB_GetAllScores* fetch = get<LB_GetAllScores>();
    LB_GetAllScores::OnFinishedDelegate.add(*this, kOnRequestFinished,
                                            [this](const std::vector<LB_Entry>* e) { OnRequestFinished(e); });
}

void LB_Controller::OnRequestFinished(const std::vector<LB_Entry>* entries) {
    // A failed fetch leaves no list at all, so Entries() gives nullptr; a fetch that found nothing
    // leaves an empty list and a valid pointer.
    if (entries) leaderboardEntries = *entries;
    else leaderboardEntries.reset();
    // Each ReloadLeaderboard() hears one result. Removing the handler before the event goes out
    // lets a listener call ReloadLeaderboard() again without losing the new subscription.
    LB_GetAllScores::OnFinishedDelegate.remove(*this, kOnRequestFinished);
    // The pointer leads into leaderboardEntries: a listener that needs the list past the next
    // result must copy it.
    if (OnUpdatedScores.hasListeners()) OnUpdatedScores.invoke(Entries());
}

void LB_Controller::StoreScore(float score, const std::string& username) {
    engine::Object& copy = scene().instantiate(leaderboardStoreScore ? leaderboardStoreScore : LB_StoreScore::makeTemplate(),
                                               {0, 0, 0});
    if (auto* request = copy.get<LB_StoreScore>()) request->StoreScore(score, username, boardID, API_KEY);
}

void LB_Controller::ChangeUsername(const std::string& oldName, const std::string& newName) {
    engine::Object& copy =
        scene().instantiate(changeUsername ? changeUsername : LB_ChangeUsername::makeTemplate(), {0, 0, 0});
    // Subscribed before the request starts, so that a result delivered during the call below would
    // be heard too.
    LB_ChangeUsername::OnFinishedDelegate.add(
        *this, kOnChangeUsernameFinished,
        [this](LB_ChangeUsernameResult r, const std::vector<LB_Entry>* e) { OnChangeUsernameFinished(r, e); });
    if (auto* request = copy.get<LB_ChangeUsername>()) request->ChangeUsername(oldName, newName, API_KEY, boardID);
}

void LB_Controller::OnChangeUsernameFinished(LB_ChangeUsernameResult result, const std::vector<LB_Entry>* entries) {
    if (result == LB_ChangeUsernameResult::OK) {
        if (entries) leaderboardEntries = *entries;
        else leaderboardEntries.reset();
    }
    LB_ChangeUsername::OnFinishedDelegate.remove(*this, kOnChangeUsernameFinished);
    // Sends the list held, not the argument: after a failed rename that is the list from before
    // it.
    if (OnUsernameChangedFinished.hasListeners()) OnUsernameChangedFinished.invoke(result, Entries());
}

int LB_Controller::GetRankForUser(const std::string& username) const {
    const std::vector<LB_Entry>* list = Entries();
    if (!list) return 0;
    int n = 0;
    for (auto& e : *list)
        if (e.name == username) ++n;
    return n;
}

}  // namespace ranking
