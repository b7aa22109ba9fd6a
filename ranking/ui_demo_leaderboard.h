// SPDX-License-Identifier: MIT
#pragma once
// The ranking list of a panel: up to ten rows (place, name, score) made from a row
// template under a vertical layout, in the order of the array handed in; it sorts and
// fetches nothing. While it is shown and a hosted leaderboard controller exists, it
// also hears the controller's all-scores event (one subscription per showing).

#include <vector>

#include "engine/component.h"
#include "engine/scene.h"
#include "ranking/lb_types.h"

namespace engine {
class Text;
class VerticalLayout;
class RectTransform;
}  // namespace engine

namespace ranking {

// Every row bears it; a fill or a hiding removes exactly the layout's children with it.
inline constexpr const char* kRowTag = "LeaderBoardRowEntry";

class UI_DemoLeaderboard final : public engine::Component {
    ZB_COMPONENT(UI_DemoLeaderboard)
public:
    static constexpr int kMaxRows = 10;

    // Scene data: the panel the back control hides, the rows' layout and the row template.
    void configure(engine::Ref<engine::Object> panel, engine::Ref<engine::VerticalLayout> layout,
                   engine::Template row);

    // Replaces the rows by the first ten entries; nullptr (no list) is logged and changes
    // nothing, and so does an empty list.
    void OnLeaderboardUpdated(const std::vector<LB_Entry>* entries);
    void BackbutttonTouched();
    // Removes every row: what stands is of no use (another map's ranking, say).
    void Clear() { RemoveAllUIEntries(); }
    // The rows shown now.
    int rowCount() const;
    // A note that stands in the rows' place while there are none ("loading", "cannot be
    // read"); a fill hides it.
    void setEmptyNote(engine::Ref<engine::Object> note) { emptyNote_ = std::move(note); }

    bool subscribed() const { return subscribed_; }

private:
    enum Handler { kOnLeaderboardUpdated = 1 };
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void RemoveAllUIEntries();
    void unsubscribe();

    engine::Ref<engine::Object> leaderBoardPanel;
    engine::Ref<engine::VerticalLayout> layoutGroup;
    engine::Template entryTemplate;
    engine::Ref<engine::Object> emptyNote_;
    bool subscribed_ = false;
};

class UIDemoLeaderboardEntry final : public engine::Component {
    ZB_COMPONENT(UIDemoLeaderboardEntry)
public:
    void configure(engine::Ref<engine::Text> rank, engine::Ref<engine::Text> name, engine::Ref<engine::Text> score);
    // "1-", the name, the score.
    void Setup(const LB_Entry& entry, int autorank);

private:
    engine::Ref<engine::Text> rankText;
    engine::Ref<engine::Text> playernameText;
    engine::Ref<engine::Text> scoreText;
};

// Makes its row as wide as the screen less the side padding of the nearest vertical
// layout above, once, when the row first becomes active.
class LeaderBoardEntrySizeFitter final : public engine::Component {
    ZB_COMPONENT(LeaderBoardEntrySizeFitter)
public:
    void UpdateWidth();

private:
    void onStart() override { UpdateWidth(); }

    engine::Ref<engine::RectTransform> _rectTransform;
    engine::Ref<engine::VerticalLayout> verticalLayoutGroup;
};

}  // namespace ranking
