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

// Opening the panel shows a ranking at once: the map chosen last time, else the first.
class RankingPanelOpener final : public Component {
    ZB_COMPONENT(RankingPanelOpener)
public:
    Ref<menu::MenuManager> manager;

private:
    void onEnable() override {
        if (!manager) return;
        std::string map = engine().settings().getString("Mapa");
        if (map != "Scene01" && map != "Scene02") map = "Scene01";
        manager->SelectMap(map);
    }
};

ZB_DESCRIBE(RankingPanelOpener, Component) { t.field("manager", &RankingPanelOpener::manager); }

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
    auto& list = panelRoot.add<ranking::UI_DemoLeaderboard>();
    list.configure(panelRoot, layout, rankingRow(32));
    panelRoot.add<RankingPanelOpener>().manager = manager;
}

}  // namespace content
