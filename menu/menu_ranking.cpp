// SPDX-License-Identifier: MIT
// MenuManager's part of the online ranking: choosing the map, reading its ranking,
// turning the answer into a sorted list, its threshold and the list view.
#include <algorithm>

#include "engine/database.h"
#include "engine/engine.h"
#include "engine/texts.h"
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

int storedThreshold(const engine::Settings& settings, const std::string& map) {
    // A threshold read for another map (or by a version that did not say which) says
    // nothing of this one: as with no read at all, every score may enter.
    if (map.empty() || settings.getString(kThresholdMapKey) != map) return 0;
    return settings.getInt("lastHighScore");
}

std::string MenuManager::mapInPlay() const {
    // In a battle, its own map (the scene is the map); in the menu, the panel's.
    if (engine().sceneName() == "Menu") return engine().settings().getString("Mapa");
    return engine().sceneName();
}

void MenuManager::showNotice(const std::string& text) {
    if (!rankingNotice) return;
    rankingNotice->text = text;
    // It stands in the rows' place: only while there are none.
    auto* list = panelRanking ? panelRanking->get<ranking::UI_DemoLeaderboard>() : nullptr;
    rankingNotice->object().setActive(!text.empty() && (!list || list->rowCount() == 0));
}

void MenuManager::setMapTitles(std::vector<std::pair<std::string, std::string>> titles) {
    mapTitles_ = std::move(titles);
}

void MenuManager::SelectMap(const std::string& mapaAtual) {
    engine().settings().setString("Mapa", mapaAtual);
    if (engine().sceneName() == "Menu") {
        std::string shown = mapaAtual;
        for (auto& [map, title] : mapTitles_)
            if (map == mapaAtual && !title.empty()) shown = title;
        if (titleRanking)
            if (auto* title = titleRanking->get<engine::Text>()) title->text = "RANKING " + ranking::upperCase(shown);
        // Rows of another map never stand under this title: they go until its own come.
        if (rankingMap_ != mapaAtual && panelRanking) {
            if (auto* list = panelRanking->get<ranking::UI_DemoLeaderboard>()) list->Clear();
            showNotice(std::string(engine::tr(engine::Tx::RankingLoading)));
        }
    }
    GetRanking();
}

void MenuManager::GetRanking() {
    const std::string map = engine().settings().getString("Mapa");
    const engine::ServiceConfig& services = engine().services();
    // Before any map is chosen there is no node to read (the empty name would read
    // the whole ranking).
    if (map.empty()) return;
    if (services.rankingDatabaseUrl.empty()) {
        rankingUnread(map);
        return;
    }
    engine::database::Reference ref(services.rankingDatabaseUrl + "/ranking/" + engine::database::pathSegment(map),
                                    services.rankingDatabaseSecret);
    engine::Ref<MenuManager> self(this);
    // Each answer knows the map it was asked for, whatever was chosen since.
    ref.addReadSuccess([self, map](const engine::database::Reference& sender, const engine::database::Snapshot& s) {
        if (self) self->ConectRanking(sender, s, map);
    });
    ref.addReadFailure([self, map](const engine::database::Reference&) {
        if (self) self->rankingUnread(map);
    });
    engine().database().makeQueue({true, 3, 1.0}).addRead(ref, "print=pretty");
}

void MenuManager::rankingUnread(const std::string& map) {
    if (map != mapInPlay()) return;
    engine().log().info("ranking: the ranking of " + ranking::logText(map) + " could not be read");
    // Rows that stand are this map's as last read (a change of map clears them): they
    // stay, and the note shows only where there are none.
    if (engine().sceneName() == "Menu") showNotice(std::string(engine::tr(engine::Tx::RankingUnread)));
}

void MenuManager::ConectRanking(const engine::database::Reference&, const engine::database::Snapshot& snapshot,
                                const std::string& map) {
    // A late answer for a map no longer in play: its list and its threshold are not
    // this map's.
    if (map != mapInPlay()) return;
    // An answer that is not a node of records changes nothing.
    auto records = ranking::readScoreRecords(snapshot.rawJson);
    if (!records) {
        rankingUnread(map);
        return;
    }
    std::string document = std::string("{\"ranking\" : [") + kSeedEntry;
    for (const ranking::User& u : *records) document += "," + ranking::scoreRecordText(u.name, u.score);
    document += "]}";
    auto result = ranking::readLeaderboardResult(document);
    if (!result) return;
    // Stable: the seed stays before stored 1s, equal scores keep the answer's order.
    std::stable_sort(result->ranking.begin(), result->ranking.end(),
                     [](const ranking::LB_Entry& a, const ranking::LB_Entry& b) { return a.score > b.score; });
    res = std::move(*result);
    rankingMap_ = map;
    rankingRead_ = ++rankingReads.in(engine());
    // Below ten entries there is no tenth score: every score may enter a short ranking.
    const int threshold = res.ranking.size() >= 10 ? res.ranking[9].score : 0;
    engine().settings().setInt("lastHighScore", threshold);
    engine().settings().setString(kThresholdMapKey, map);
    if (engine().sceneName() == "Menu" && panelRanking) {
        showNotice("");
        if (auto* list = panelRanking->get<ranking::UI_DemoLeaderboard>()) list->OnLeaderboardUpdated(&res.ranking);
    }
}

}  // namespace menu
