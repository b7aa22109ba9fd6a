// SPDX-License-Identifier: MIT
#include "content/content.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "battle/game_manager.h"
#include "content/assets.h"
#include "content/map_data.h"
#include "content/match_record.h"
#include "content/ranking_ui.h"
#include "content/scenes.h"
#include "content/templates.h"
#include "content/weapons.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "match/counts.h"
#include "menu/menu_manager.h"

namespace content {

namespace fs = std::filesystem;

namespace {

// Finds and reads the game's weapons and maps, ties them and the art to one engine, registers the
// scenes, and reports on the running game. installContent fills the engine's record, which
// gameData and links then read; gameData can load the default data by itself, but links stays
// empty until the install. The report functions hold no state: they look at the loaded scene and
// take it for a battle when it has a GameManager, otherwise for the menu. The names below serve
// both as file names under maps/ and as scene names.
const char* const kBattles[] = {"Scene01", "Scene02"};

// The error_code overloads make a missing or unreadable path answer false instead of throwing, so
// the search can go on to its next candidate. What the files contain is not looked at here.
bool holdsGameData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "weapons.json", ec) && fs::is_directory(dir / "maps", ec);
}

// What an engine's content was installed with.
struct Installed {
    // Shared, since the same data may serve several engines; null until something is installed or
    // gameData loads it.
    std::shared_ptr<const GameData> data;
    std::shared_ptr<const Art> art;
    Links links;
};
// Holds one record per engine, so engines in the same process can run with different data, art and
// links.
constexpr engine::PerEngine<Installed> installed{};

}  // namespace

#ifndef ZB_DATA_FROM_PROGRAM
// Relative to the program's folder, and used only when the build does not define its own path.
#define ZB_DATA_FROM_PROGRAM "../share/zamborel"
#endif

const char* dataFromProgram() { return ZB_DATA_FROM_PROGRAM; }

std::string locateGameData(const std::string& programFolder) {
    const fs::path here = programFolder.empty() ? fs::path(".") : fs::path(programFolder);
    // A build tree's own link first, so a developer never plays an older installed copy;
    // then the install layout relative to the program (the install moved as a whole),
    // then where the build installs it.
    std::vector<fs::path> candidates = {here / "data", here / ZB_DATA_FROM_PROGRAM};
#ifdef ZB_DATA_INSTALLED
    candidates.emplace_back(ZB_DATA_INSTALLED);
#endif
    // Gathers the folders tried, for the error message when none fits.
    std::string looked;
    for (const fs::path& c : candidates) {
        // The first match wins. The path is tidied as text only, without asking the disk:
        // /opt/game/bin/../share/zamborel becomes /opt/game/share/zamborel.
        if (holdsGameData(c)) return c.lexically_normal().string();
        looked += (looked.empty() ? "" : ", ") + c.lexically_normal().string();
    }
    throw DataError("cannot find the game's data (weapons.json and maps/): looked in " + looked +
                    "; --game-data DIR names the folder");
}

// A folder fixed at build time is returned without a check or a search; a wrong one shows up only
// when loadGameData reads from it.
std::string defaultDataDir() {
#ifdef ZB_DATA_DIR
    return ZB_DATA_DIR;
#else
    return locateGameData(engine::programFolder());
#endif
}

// The reference points into the weapons list, so it is good only as long as this GameData lives.
// An unknown name throws rather than giving a default weapon.
const WeaponData& GameData::weapon(std::string_view name) const {
    for (const WeaponData& w : weapons)
        if (w.name == name) return w;
    throw DataError("no weapon named \"" + std::string(name) + "\"");
}

namespace {
// FNV-1a over a file's bytes, after its length.
void addToDigest(std::uint64_t& h, const std::string& bytes) {
    auto add = [&h](unsigned char b) {
        h ^= b;
        h *= 0x100000001b3ULL;
    };
    const auto size = static_cast<std::uint64_t>(bytes.size());  // 32 bits in the page
    // The length goes in low byte first, whatever the machine's byte order: 258 bytes feed 2, 1
    // and six zeros. With it, moving text from the end of one file to the start of the next
    // changes the digest.
    for (int i = 0; i < 8; ++i) add(static_cast<unsigned char>((size >> (8 * i)) & 0xffu));
    for (const char b : bytes) add(static_cast<unsigned char>(b));
}
}  // namespace

// The digest runs over weapons.json and then the maps in the order of kBattles, so reordering that
// list changes the digest of unchanged files. An exception drops the half-filled object, and the
// caller gets nothing.
std::shared_ptr<const GameData> loadGameData(const std::string& dir) {
    auto data = std::make_shared<GameData>();
    // Absolute, so that a link made from it (the how-to-play page) works from anywhere.
    data->dir = fs::absolute(dir.empty() ? defaultDataDir() : dir).lexically_normal().string();
    data->digest = 0xcbf29ce484222325ULL;
    const std::string weaponsFile = data->weaponsFile();
    const std::string weaponsText = engine::readDataFile(weaponsFile);
    // Hashes the raw text before parsing, so a change of white space alone also changes the
    // digest.
    addToDigest(data->digest, weaponsText);
    data->weapons = parseWeapons(weaponsText, weaponsFile);
    for (const char* name : kBattles) {
        const std::string file = data->dir + "/maps/" + name + ".json";
        const std::string text = engine::readDataFile(file);
        addToDigest(data->digest, text);
        MapData map = parseMap(text, file);
        // installContent registers the battle and picks the menu title by this field, so a file
        // copied under another name must not pass with its old scene.
        if (map.scene != name)
            throw DataError(map.file + ": scene: must be \"" + std::string(name) + "\" (the file's name), not \"" +
                            map.scene + "\"");
        data->maps.push_back(std::move(map));
    }
    return data;
}

// Loads from the default folder on first use if nothing was installed. Later calls return the same
// object.
const GameData& gameData(engine::Engine& engine) {
    Installed& in = installed.in(engine);
    if (!in.data) in.data = loadGameData();
    return *in.data;
}

const Links& links(engine::Engine& engine) { return installed.in(engine).links; }

std::string fileUrl(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Unsigned, because a negative char would be outside what isalnum accepts and would index hex
    // out of range.
    for (unsigned char ch : path) {
        bool plain = std::isalnum(ch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~';
        if (plain) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            // The high half of the byte, then the low half: a space, 0x20, becomes %20.
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

void installContent(engine::Engine& engine, const ContentOptions& options) {
    // Data first, so a broken file stops the start with its message before anything is built.
    Installed& in = installed.in(engine);
    // Handed data wins, and dataDir is then not looked at.
    in.data = options.data ? options.data : loadGameData(options.dataDir);
    in.art = options.art ? options.art : makeArt();
    // Needs in.data already set, as the default link is built from its folder.
    in.links = {options.menuLinkUrl.empty() ? fileUrl(in.data->dir + "/como-jogar.html") : options.menuLinkUrl,
                options.shareStoreLink};
    installAssets(engine, *in.art);
    installTemplates(engine);
    MenuOptions menu;
    engine.registerScene("LeaderboardDemo", [](engine::Engine& e) { buildLeaderboardDemo(e); });
    // The titles are collected before the Menu scene is registered, because its lambda copies the
    // menu options as they stand at that moment.
    for (const MapData& map : in.data->maps) {
        (map.scene == "Scene01" ? menu.map1Title : menu.map2Title) = map.title;
        // The map is captured by copy, so each building of the scene starts from the same data and
        // does not depend on the loop or the record.
        engine.registerScene(map.scene, [map](engine::Engine& e) { buildBattle(e, map); });
    }
    engine.registerScene("Menu", [menu](engine::Engine& e) { buildMenu(e, menu); });
}

namespace {
// The manager that read the ranking last, if any did.
const menu::MenuManager* latestRanking(engine::Engine& engine) {
    const menu::MenuManager* latest = nullptr;
    auto consider = [&](const menu::MenuManager* m) {
        // Only a strictly later read replaces the choice, so a tie keeps the manager considered
        // first, and meeting the same manager twice changes nothing.
        if (m && (!latest || m->rankingRead() > latest->rankingRead())) latest = m;
    };
    consider(menu::MenuManager::instance.get());
    for (auto* m : engine.scene().findAll<menu::MenuManager>()) consider(m);
    return latest;
}

// The ranking as the game last read it, whichever manager read it.
void rankingValues(engine::Engine& engine, std::vector<std::pair<std::string, engine::Value>>& out) {
    const menu::MenuManager* latest = latestRanking(engine);
    out.emplace_back("rankingMap", engine.settings().getString("Mapa"));
    out.emplace_back("lastHighScore", engine.settings().getInt("lastHighScore"));
    out.emplace_back("rankingEntries",
                     latest && latest->rankingRead() > 0 ? static_cast<int>(latest->res.ranking.size()) : 0);
}
}  // namespace

std::vector<ranking::LB_Entry> reportRanking(engine::Engine& engine) {
    const menu::MenuManager* latest = latestRanking(engine);
    // A manager may exist without having read anything; its ranking then does not count as an
    // answer.
    if (!latest || latest->rankingRead() == 0) return {};
    const auto& all = latest->res.ranking;
    // The smaller of size and 10 keeps the range inside the list: 3 entries give 3, 25 give 10.
    // The result is a copy.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(all.size(), 10))};
}

// False in the menu, and also for a battle whose manager carries no MatchRecord.
bool gameOverReached(engine::Engine& engine) {
    auto* gm = engine.scene().findFirst<battle::GameManager>();
    auto* record = gm ? gm->object().get<MatchRecord>() : nullptr;
    return record && record->gameOver;
}

// Puts the ranking values first, then those of the menu or of the battle, never both. Which names
// appear depends on the scene, so a reader must cope with absent ones.
std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine& engine) {
    std::vector<std::pair<std::string, engine::Value>> out;
    rankingValues(engine, out);
    auto* gm = engine.scene().findFirst<battle::GameManager>();
    if (!gm) {
        // The menu on screen: what its labels say and whether the second map can start.
        auto managers = engine.scene().findAll<menu::MenuManager>();
        menu::MenuManager* m = managers.empty() ? nullptr : managers.back();
        // Without a manager or its first score label there is nothing to read, and the ranking
        // values go out alone.
        if (!m || !m->scene01HighScore) return out;
        // A label that is not set reads as empty text.
        auto text = [](const engine::Ref<engine::Text>& t) { return t ? t->text : std::string(); };
        out.emplace_back("Scene01IsFinished", text(m->Scene01IsFinished));
        out.emplace_back("Scene02IsFinished", text(m->Scene02IsFinished));
        out.emplace_back("scene01HighScore", text(m->scene01HighScore));
        out.emplace_back("scene01MaxRound", text(m->scene01MaxRound));
        out.emplace_back("scene02HighScore", text(m->scene02HighScore));
        out.emplace_back("scene02MaxRound", text(m->scene02MaxRound));
        out.emplace_back("scene02Playable", m->scene02Btn && m->scene02Btn->clickable());
        return out;
    }
    out.emplace_back("menuOpen", gm->menuPanelX && gm->menuPanelX->activeSelf());
    out.emplace_back("timeScale", engine.timeScale());
    out.emplace_back("money", gm->money);
    out.emplace_back("round", gm->round);
    out.emplace_back("lives", gm->lives);
    out.emplace_back("score", gm->score);
    out.emplace_back("displayedScore", battle::GameManager::displayedTotal(gm->score, gm->round));
    using match::Count;
    auto counted = [&](Count c) { return match::counted(engine, c); };
    // The counts of the field, in the table's order (match/counts.h); the rest below.
    for (Count c : {Count::enemiesSpawned, Count::enemiesKilled, Count::enemiesEscaped, Count::roundsClosed,
                    Count::towersPlaced, Count::upgradesBought, Count::towersSold, Count::shotsFired})
        out.emplace_back(match::countName(c), counted(c));
    if (auto* record = gm->object().get<MatchRecord>()) {
        out.emplace_back("firstLifeLostRound", record->firstLifeLostRound);
        out.emplace_back("livesOutRound", record->livesOutRound);
        out.emplace_back("gameOver", record->gameOver);
        // An empty value until the game is over, so that a match still running cannot be taken for
        // one that ended with 0.
        out.emplace_back("finalScore", record->gameOver ? engine::Value(record->finalScore) : engine::Value());
    }
    out.emplace_back(match::countName(Count::continuesUsed), counted(Count::continuesUsed));
    // The count is reduced to yes or no: one score sent or several both give true.
    out.emplace_back("rankingSubmitted", counted(Count::scoresSent) > 0);
    out.emplace_back("scoresWaiting", static_cast<int>(engine.outbox().waiting()));
    return out;
}

}  // namespace content
