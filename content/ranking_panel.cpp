// SPDX-License-Identifier: MIT
#include "content/assets.h"
#include "content/ranking_ui.h"
#include "content/scenes.h"
#include "content/ui_build.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"
#include "ranking/ui_demo_leaderboard.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

namespace {

// The map whose ranking the panel opens on: the one chosen last time, else the first.
std::string panelMap(Engine& e) {
    std::string map = e.settings().getString("Mapa");
    if (map != "Scene01" && map != "Scene02") map = "Scene01";
    return map;
}

// Reads that ranking as soon as the menu shows, so the panel opens on a full list
// (and a score just sent from a battle is there) rather than filling in after a wait.
class RankingPreload final : public Component {
    ZB_COMPONENT(RankingPreload)
public:
    Ref<menu::MenuManager> manager;

    // Whether this read of `map` is still on its way (given up after its retries' time).
    bool pending(const std::string& map) const {
        return manager && issued_ && map == map_ && manager->rankingRead() == answersBefore_ &&
               engine().time().unscaledTime - issuedAt_ < kGiveUpSeconds;
    }

private:
    static constexpr double kGiveUpSeconds = 6.0;
    void onStart() override {
        if (!manager) return;
        map_ = panelMap(engine());
        answersBefore_ = manager->rankingRead();
        issuedAt_ = engine().time().unscaledTime;
        issued_ = true;
        manager->SelectMap(map_);
    }
    std::string map_;
    std::uint64_t answersBefore_ = 0;
    double issuedAt_ = 0.0;
    bool issued_ = false;
};

ZB_DESCRIBE(RankingPreload, Component) { t.field("manager", &RankingPreload::manager); }

// Opening the panel shows a ranking at once, read afresh, unless the menu's own read
// of the same map is still on its way: a second read could only answer the same, and
// one landing late would overwrite a map chosen meanwhile.
class RankingPanelOpener final : public Component {
    ZB_COMPONENT(RankingPanelOpener)
public:
    Ref<menu::MenuManager> manager;
    Ref<RankingPreload> preload;

private:
    void onEnable() override {
        if (!manager) return;
        const std::string map = panelMap(engine());
        if (preload && preload->pending(map)) return;
        manager->SelectMap(map);
    }
};

ZB_DESCRIBE(RankingPanelOpener, Component) {
    t.field("manager", &RankingPanelOpener::manager).field("preload", &RankingPanelOpener::preload);
}

}  // namespace

void buildRankingPanel(Object& body, Object& panelRoot, menu::MenuManager& manager, const MenuOptions& options) {
    // The maps by their titles; each names its scene to the ranking.
    const std::pair<const std::string*, const char*> maps[] = {{&options.map1Title, "Scene01"},
                                                               {&options.map2Title, "Scene02"}};
    float x = -160;
    for (auto& [title, scene] : maps) {
        // Below the panel's close control, finger-sized, both inside the panel as a
        // portrait screen narrows it.
        Button& b = ui::button(body, std::string("Ranking") + scene, at(0.5f, 1, x, -28, 300, 96), "ui_button",
                               *title, 30);
        b.bind(manager, "SelectMap", std::string(scene));
        x += 320;
    }
    Object& rows = ui::node(body, "Rows", fill(0, 128, 0, 0));
    auto& layout = rows.add<VerticalLayout>();
    layout.paddingLeft = 26;
    layout.paddingRight = 26;
    layout.paddingTop = 2;
    layout.controlChildWidth = false;
    // Over the rows' place: says when the list is on its way or cannot be read.
    Text& notice = ui::label(body, "RankingNotice", fill(20, 150, 20, 40), "", 28, TextAlign::MiddleCenter, false,
                             Color{1, 1, 1, 0.85f});
    notice.object().setActive(false);
    manager.rankingNotice = notice;
    manager.setMapTitles({{"Scene01", options.map1Title}, {"Scene02", options.map2Title}});
    auto& list = panelRoot.add<ranking::UI_DemoLeaderboard>();
    list.configure(panelRoot, layout, rankingRow(32));
    list.setEmptyNote(notice.object());
    // The panel starts hidden: the read on showing the menu sits on an object of its own.
    auto& preload = panelRoot.scene().create("RankingPreload").add<RankingPreload>();
    preload.manager = manager;
    auto& opener = panelRoot.add<RankingPanelOpener>();
    opener.manager = manager;
    opener.preload = preload;
}

}  // namespace content
