#include "content/content.h"

#include "battle/game_manager.h"
#include "content/assets.h"
#include "content/map_data.h"
#include "content/match_record.h"
#include "content/scenes.h"
#include "content/weapons.h"

namespace content {

namespace {
std::string& dataDirSlot() {
    static std::string dir = ZB_DATA_DIR;
    return dir;
}
}  // namespace

const std::string& dataDir() { return dataDirSlot(); }
void setDataDir(std::string dir) { dataDirSlot() = std::move(dir); }

void installContent(engine::Engine& engine, const ContentOptions& options) {
    if (!options.dataDir.empty()) setDataDir(options.dataDir);
    installAssets(engine);
    // Data is checked now, so a broken file stops the start with its message.
    weapons();
    engine.registerScene("Menu", [](engine::Engine& e) { buildMenu(e); });
    for (const char* name : {"Scene01", "Scene02"}) {
        MapData map = loadMap(dataDir() + "/maps/" + name + ".json");
        if (map.scene != name) throw DataError(map.file + ": \"scene\" says " + map.scene + ", expected " + name);
        engine.registerScene(name, [map](engine::Engine& e) { buildBattle(e, map); });
    }
}

std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine& engine) {
    std::vector<std::pair<std::string, engine::Value>> out;
    auto* gm = engine.scene().findFirst<battle::GameManager>();
    if (!gm) return out;
    out.emplace_back("money", gm->money);
    out.emplace_back("round", gm->round);
    out.emplace_back("lives", gm->lives);
    out.emplace_back("score", gm->score);
    out.emplace_back("displayedScore", battle::GameManager::displayedTotal(gm->score, gm->round));
    engine::Counters& c = engine.counters();
    for (const char* name : {"enemiesSpawned", "enemiesKilled", "enemiesEscaped", "roundsClosed", "towersPlaced",
                             "upgradesBought", "towersSold", "shotsFired"})
        out.emplace_back(name, c.get(name));
    if (auto* record = gm->object().get<MatchRecord>()) {
        out.emplace_back("firstLifeLostRound", record->firstLifeLostRound);
        out.emplace_back("livesOutRound", record->livesOutRound);
        out.emplace_back("gameOver", record->gameOver);
        out.emplace_back("finalScore", record->gameOver ? engine::Value(record->finalScore) : engine::Value());
    }
    out.emplace_back("continuesUsed", c.get("continuesUsed"));
    return out;
}

}  // namespace content
