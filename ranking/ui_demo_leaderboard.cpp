// SPDX-License-Identifier: MIT
#include "ranking/ui_demo_leaderboard.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/ui.h"
#include "ranking/lb_controller.h"

namespace ranking {

// Shows a ranking list as rows under a vertical layout. Enabling the list subscribes it to the
// controller's scores event and asks for a reload; a raise that brings entries replaces the
// standing rows with copies of the row template, whose entry component fills in the texts.
// Disabling removes the rows, hides the panel and drops the subscription. A separate component
// fits a row's width to the screen.
ZB_DESCRIBE(UI_DemoLeaderboard, engine::Component) {
    t.op("BackbutttonTouched", &UI_DemoLeaderboard::BackbutttonTouched);
}
ZB_DESCRIBE(UIDemoLeaderboardEntry, engine::Component) {}
ZB_DESCRIBE(LeaderBoardEntrySizeFitter, engine::Component) {
    t.op("UpdateWidth", &LeaderBoardEntrySizeFitter::UpdateWidth);
}

// ---- the list ---------------------------------------------------------------------------

void UI_DemoLeaderboard::configure(engine::Ref<engine::Object> panel, engine::Ref<engine::VerticalLayout> layout,
                                   engine::Template row) {
    leaderBoardPanel = std::move(panel);
    layoutGroup = std::move(layout);
    entryTemplate = std::move(row);
}

void UI_DemoLeaderboard::OnLeaderboardUpdated(const std::vector<LB_Entry>* entries) {
    if (!entries) {
        engine().log().info("ups something went wrong");
        return;
    }
    // Tested before anything is removed, so the old rows and the note stay when no new row could
    // take their place.
    if (entries->empty() || !layoutGroup || !entryTemplate) return;
    RemoveAllUIEntries();
    if (emptyNote_) emptyNote_->setActive(false);
    engine::Object& parent = layoutGroup->object();
    // With 25 entries this makes rows for indexes 0 to 9, placed 1 to 10. The place follows
    // position alone, so equal scores still get different places.
    for (std::size_t i = 0; i < entries->size() && i < kMaxRows; ++i) {
        engine::Object& row = scene().instantiate(entryTemplate, parent.transform().position(), {}, &parent);
        if (auto* entry = row.get<UIDemoLeaderboardEntry>()) entry->Setup((*entries)[i], static_cast<int>(i) + 1);
    }
}

void UI_DemoLeaderboard::RemoveAllUIEntries() {
    if (!layoutGroup) return;
    const engine::Tag tag = engine::Tag::of(kRowTag);
    for (engine::Object* child : layoutGroup->object().children()) {
        // Children without the tag are not rows and stay. A row already due for destruction is
        // still listed until the frame ends, hence the second test.
        if (!child->hasTag(tag) || child->destroyRequested()) continue;
        // Out of the layout now, gone at the end of the frame: the new rows never
        // share a drawn frame with the old ones.
        child->setActive(false);
        scene().destroy(*child);
    }
}

// Rows due for destruction are left out: right after ten rows give way to three, this returns 3.
int UI_DemoLeaderboard::rowCount() const {
    if (!layoutGroup) return 0;
    const engine::Tag tag = engine::Tag::of(kRowTag);
    int n = 0;
    for (engine::Object* child : layoutGroup->object().children())
        if (child->hasTag(tag) && !child->destroyRequested()) ++n;
    return n;
}

void UI_DemoLeaderboard::BackbutttonTouched() {
    if (leaderBoardPanel) leaderBoardPanel->setActive(false);
}

void UI_DemoLeaderboard::onEnable() {
    if (!LB_Controller::instance || subscribed_) return;
    // Subscribed before the reload, so an answer raised during that very call is heard too.
    LB_Controller::OnUpdatedScores.add(*this, kOnLeaderboardUpdated,
                                       [this](const std::vector<LB_Entry>* e) { OnLeaderboardUpdated(e); });
    subscribed_ = true;
    LB_Controller::instance->ReloadLeaderboard();
}

void UI_DemoLeaderboard::onDisable() {
    RemoveAllUIEntries();
    if (leaderBoardPanel) leaderBoardPanel->setActive(false);
    unsubscribe();
}

void UI_DemoLeaderboard::onDestroy() { unsubscribe(); }

void UI_DemoLeaderboard::unsubscribe() {
    // Disabling and destruction both come through here; the flag turns a second call into a no-op.
    if (!subscribed_) return;
    LB_Controller::OnUpdatedScores.remove(*this, kOnLeaderboardUpdated);
    subscribed_ = false;
}

// ---- one row ----------------------------------------------------------------------------

void UIDemoLeaderboardEntry::configure(engine::Ref<engine::Text> rank, engine::Ref<engine::Text> name,
                                       engine::Ref<engine::Text> score) {
    rankText = std::move(rank);
    playernameText = std::move(name);
    scoreText = std::move(score);
}

void UIDemoLeaderboardEntry::Setup(const LB_Entry& entry, int autorank) {
    if (rankText) rankText->text = std::to_string(autorank) + "-";
    if (playernameText) playernameText->text = shownName(entry.name);
    if (scoreText) scoreText->text = std::to_string(entry.score);
}

// ---- its width --------------------------------------------------------------------------

void LeaderBoardEntrySizeFitter::UpdateWidth() {
    // Looked up once and kept. A call that finds either missing stores nothing, so a later call
    // looks again.
    if (!verticalLayoutGroup || !_rectTransform) {
        auto* layout = object().getInParent<engine::VerticalLayout>();
        auto* rect = get<engine::RectTransform>();
        if (!layout || !rect) return;
        verticalLayoutGroup = layout;
        _rectTransform = rect;
        rect->pivot = {0, 1};
    }
    // Whole pixels, as the screen has them; padding that is not a number counts as none.
    auto whole = [](float f) {
        if (!std::isfinite(f)) return 0;
        // The clamp keeps the cast within int, and the cast drops the fraction: on a screen 1080
        // wide, paddings of 20.7 and 20 leave 1080 - 20 - 20 = 1040.
        return static_cast<int>(std::clamp(f, -1.0e6f, 1.0e6f));
    };
    const int width = engine().platform().screenWidth() - whole(verticalLayoutGroup->paddingLeft) -
                      whole(verticalLayoutGroup->paddingRight);
    _rectTransform->sizeDelta = {static_cast<float>(width), _rectTransform->sizeDelta.y};
}

}  // namespace ranking
