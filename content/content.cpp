#include "content/content.h"

#include "battle/game_manager.h"
#include "content/assets.h"
#include "content/map_data.h"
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
    return out;
}

}  // namespace content
