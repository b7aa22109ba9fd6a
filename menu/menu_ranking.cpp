// SPDX-License-Identifier: MIT
// MenuManager's part of the online ranking: choosing the map, reading its ranking,
// turning the answer into a sorted list, its threshold and the list view.
#include <algorithm>

#include "engine/database.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "menu/menu_manager.h"
#include "ranking/ui_demo_leaderboard.h"

namespace menu {

namespace {
// Stands first in every ranking assembled here; never stored.
constexpr const char* kSeedEntry = R"({"name": "AAA", "score": 1})";
// The reads of one engine's managers, numbered in the order they came back.
constexpr engine::PerEngine<std::uint64_t> rankingReads{};
}  // namespace

void MenuManager::SelectMap(const std::string& mapaAtual) {
    engine().settings().setString("Mapa", mapaAtual);
    if (engine().sceneName() == "Menu" && titleRanking)
        if (auto* title = titleRanking->get<engine::Text>()) title->text = "RANKING " + ranking::upperCase(mapaAtual);
    GetRanking();
}

void MenuManager::GetRanking() {
    const std::string map = engine().settings().getString("Mapa");
    const engine::ServiceConfig& services = engine().services();
    // Before any map is chosen there is no node to read (the empty name would read
    // the whole ranking).
    if (map.empty() || services.rankingDatabaseUrl.empty()) return;
    engine::database::Reference ref(services.rankingDatabaseUrl + "/ranking/" + engine::database::pathSegment(map),
                                    services.rankingDatabaseSecret);
    engine::Ref<MenuManager> self(this);
    ref.addReadSuccess([self](const engine::database::Reference& sender, const engine::database::Snapshot& s) {
        if (self) self->ConectRanking(sender, s);
    });
    engine().database().makeQueue({true, 3, 1.0}).addRead(ref, "print=pretty");
}

void MenuManager::ConectRanking(const engine::database::Reference&, const engine::database::Snapshot& snapshot) {
    // An answer that is not a node of records changes nothing.
    auto records = ranking::readScoreRecords(snapshot.rawJson);
    if (!records) return;
    std::string document = std::string("{\"ranking\" : [") + kSeedEntry;
    for (const ranking::User& u : *records) document += "," + ranking::scoreRecordText(u.name, u.score);
    document += "]}";
    auto result = ranking::readLeaderboardResult(document);
    if (!result) return;
    // Stable: the seed stays before stored 1s, equal scores keep the answer's order.
    std::stable_sort(result->ranking.begin(), result->ranking.end(),
                     [](const ranking::LB_Entry& a, const ranking::LB_Entry& b) { return a.score > b.score; });
    res = std::move(*result);
    rankingRead_ = ++rankingReads.in(engine());
    // Below ten entries there is no tenth score: every score may enter a short ranking.
    const int threshold = res.ranking.size() >= 10 ? res.ranking[9].score : 0;
    engine().settings().setInt("lastHighScore", threshold);
    if (engine().sceneName() == "Menu" && panelRanking)
        if (auto* list = panelRanking->get<ranking::UI_DemoLeaderboard>()) list->OnLeaderboardUpdated(&res.ranking);
}

}  // namespace menu
