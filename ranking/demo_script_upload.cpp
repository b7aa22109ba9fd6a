// SPDX-License-Identifier: MIT
#include "ranking/demo_script_upload.h"

#include "engine/engine.h"
#include "ranking/lb_controller.h"

namespace ranking {

// Drives the leaderboard controller from onStart: a score is stored, both of the controller's
// events are subscribed to and a rename is requested. Lists from either event end in
// OnLeaderboardUpdated, which logs them. The panels come from configure(), which has to run before
// onStart for the leaderboard panel to start hidden.
ZB_DESCRIBE(DemoScriptUpload, engine::Component) {
    t.op("OkButtonTouched", &DemoScriptUpload::OkButtonTouched);
}

void DemoScriptUpload::configure(engine::Ref<engine::Object> start, engine::Ref<engine::Object> leaderboard) {
    startPanel = std::move(start);
    leaderBoardPanel = std::move(leaderboard);
}

void DemoScriptUpload::onStart() {
    if (leaderBoardPanel) leaderBoardPanel->setActive(false);
    auto& controller = LB_Controller::instance;
    if (!controller) return;
    controller->StoreScore(11110, "Tavo_0815");
    LB_Controller::OnUpdatedScores.add(*this, kOnLeaderboardUpdated,
                                       [this](const std::vector<LB_Entry>* e) { OnLeaderboardUpdated(e); });
    // The controller stops listening after each finished fetch, so this later reload is what lets
    // it hear of another one.
    startRoutine(ReloadLater());
    controller->ChangeUsername("Tavo_0815", "Tavo_0816");
    LB_Controller::OnUsernameChangedFinished.add(
        *this, kOnUsernameChaged, [this](LB_ChangeUsernameResult r, const std::vector<LB_Entry>* e) {
            OnUsernameChaged(r, e);
        });
}

engine::Routine DemoScriptUpload::ReloadLater() {
    co_await engine::wait(10.0f);
    // Looked up afresh, since the controller seen in onStart may be gone after the wait.
    if (LB_Controller::instance) LB_Controller::instance->ReloadLeaderboard();
}

void DemoScriptUpload::onDestroy() {
    // The events are static and the handlers capture this, so they must not outlast the component.
    LB_Controller::OnUpdatedScores.remove(*this, kOnLeaderboardUpdated);
    LB_Controller::OnUsernameChangedFinished.remove(*this, kOnUsernameChaged);
}

void DemoScriptUpload::OnUsernameChaged(LB_ChangeUsernameResult result, const std::vector<LB_Entry>* entries) {
    // After a failed rename the event still carries the list the controller held before, which is
    // not logged again.
    if (result == LB_ChangeUsernameResult::OK) OnLeaderboardUpdated(entries);
}

void DemoScriptUpload::OnLeaderboardUpdated(const std::vector<LB_Entry>* entries) {
    if (!entries) {
        engine().log().info("ups something went wrong");
        return;
    }
    // Rank is the place in the list as received, with no sorting here: equal scores at indexes 0
    // and 1 are logged as ranks 1 and 2.
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const LB_Entry& e = (*entries)[i];
        engine().log().info("Rank: " + std::to_string(i + 1) + "; Name: " + logText(e.name) +
                            "; Points: " + std::to_string(e.score));
    }
}

void DemoScriptUpload::OkButtonTouched() {
    if (startPanel) startPanel->setActive(false);
    if (leaderBoardPanel) leaderBoardPanel->setActive(true);
}

}  // namespace ranking
