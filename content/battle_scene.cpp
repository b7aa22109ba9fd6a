// SPDX-License-Identifier: MIT
// A battle scene from its map data: the camera, the painted map, road and scenery
// colliders, the routes, the spawner, the match state, and the HUD with its panels.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "battle/pause_hold.h"
#include "battle/rounds.h"
#include "content/art.h"
#include "content/art_cache.h"
#include "content/assets.h"
#include "content/content.h"
#include "content/desktop_keys.h"
#include "content/game_over_panels.h"
#include "content/hud_layout.h"
#include "content/match_record.h"
#include "content/ranking_ui.h"
#include "content/scenes.h"
#include "content/templates.h"
#include "content/ui_build.h"
#include "enemies/draw_path.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/portable_math.h"
#include "engine/sprite_renderer.h"
#include "engine/version.h"
#include "match/match_journal.h"
#include "menu/audio_manager.h"
#include "menu/menu_manager.h"
#include "menu/scale_camera.h"
#include "replay/state_hash.h"

namespace content {

using namespace engine;
using ui::at;
using ui::fill;

namespace {

constexpr float kMapPixelsPerUnit = 96.0f;

// The painted map of each battle, made once per engine (read from the cache folder
// when an earlier launch painted the same look) and kept across reloads.
constexpr PerEngine<std::map<std::string, std::shared_ptr<const Sprite>>> paintedMaps{};

std::shared_ptr<const Sprite> mapSprite(const MapData& map, Engine& engine) {
    auto& slot = paintedMaps.in(engine)[map.file];
    if (slot) return slot;
    art::MapLook look;
    look.worldWidth = map.worldWidth;
    look.worldHeight = map.worldHeight;
    look.pixelsPerUnit = kMapPixelsPerUnit;
    look.roadWidth = map.roadWidth;
    look.theme = map.theme;
    // The scene's own name picks the look, by a hash of the game's (std::hash differs
    // between the desktop's C++ library and the page's: the same map would not look alike).
    std::uint32_t nameHash = 2166136261u;
    for (const char ch : map.scene) nameHash = (nameHash ^ static_cast<unsigned char>(ch)) * 16777619u;
    look.seed = (nameHash & 0xffffu) + 1u;
    for (auto& route : map.routes) {
        std::vector<std::pair<float, float>> line;
        line.emplace_back(map.spawner.x, map.spawner.y);
        for (auto& n : route) line.emplace_back(n.x, n.y);
        look.roads.push_back(std::move(line));
    }
    for (auto& o : map.obstacles) look.obstacles.push_back({o.kind, o.x, o.y, o.radius});
    std::filesystem::path folder;
#if !defined(__EMSCRIPTEN__)
    // Not in a browser, for the reason the art is not cached there (see assets.cpp).
    folder = engine.cacheDir();
#endif
    art::CacheState state = art::CacheState::Missing;
    std::string why;
    art::Bitmap b = art::loadOrPaintMap(look, folder, state, why);
    if (state == art::CacheState::Damaged)
        engine.log().warning("the map cache " + art::mapCacheFile(look, folder).string() + " is unusable (" + why +
                             "): painted anew");
    auto image = std::make_shared<Image>();
    image->width = b.width;
    image->height = b.height;
    image->rgba = std::move(b.rgba);
    auto s = std::make_shared<Sprite>();
    s->name = map.scene + " map";
    s->image = std::move(image);
    s->pixelsPerUnit = kMapPixelsPerUnit;
    slot = s;
    return slot;
}

}  // namespace

// A static box under every leg of every route (and a disc at each bend), so a tower
// can never be dropped onto the road.
void buildRoads(Engine& e, const MapData& map) {
    Object& roads = e.scene().create("Roads");
    int n = 0;
    auto segment = [&](MapPoint a, MapPoint b) {
        float dx = b.x - a.x, dy = b.y - a.y;
        float len = std::sqrt(dx * dx + dy * dy);
        if (len <= 0.0f) return;
        Object& s = e.scene().create("Road " + std::to_string(n++), &roads);
        s.setTag("Road");
        s.transform().setPosition({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0});
        s.transform().setEulerAngles({0, 0, engine::portable::atan2(dy, dx) * kRadToDeg});
        s.add<BoxCollider>().size = {len, map.roadWidth};
        Object& joint = e.scene().create("Road " + std::to_string(n++), &roads);
        joint.setTag("Road");
        joint.transform().setPosition({b.x, b.y, 0});
        joint.add<CircleCollider>().radius = map.roadWidth * 0.5f;
    };
    for (auto& route : map.routes) {
        MapPoint prev = map.spawner;
        for (auto& node : route) {
            segment(prev, node);
            prev = node;
        }
    }
    Object& scenery = e.scene().create("Scenery");
    for (auto& o : map.obstacles) {
        Object& s = e.scene().create(o.kind, &scenery);
        s.setTag("Obstacle");
        s.transform().setPosition({o.x, o.y, 0});
        s.add<CircleCollider>().radius = o.radius;
    }
}

std::vector<Ref<enemies::DrawPath>> buildRoutes(Engine& e, const MapData& map) {
    std::vector<Ref<enemies::DrawPath>> paths;
    for (std::size_t r = 0; r < map.routes.size(); ++r) {
        Object& route = e.scene().create("Path " + std::to_string(r + 1));
        auto& draw = route.add<enemies::DrawPath>();
        for (std::size_t k = 0; k < map.routes[r].size(); ++k) {
            Object& node = e.scene().create("Node " + std::to_string(k), &route);
            node.transform().setPosition({map.routes[r][k].x, map.routes[r][k].y, 0});
        }
        draw.CollectNodes();
        paths.emplace_back(draw);
    }
    return paths;
}

void buildBattle(Engine& e, const MapData& map) {
    // Normally brought by the menu; a battle started on its own (--scene) makes its own.
    if (!menu::AudioManager::instance) buildAudioManager(e);
    // Likewise the kept-alive menu manager, which unlocks the second map from here.
    if (!menu::MenuManager::instance)
        e.scene().create("MenuManager").add<menu::MenuManager>().shareStoreLink = links(e).storeLink;

    Object& cam = e.scene().create("Main Camera");
    Camera& camera = cam.add<Camera>();
    camera.background = map.theme == 0 ? Color::rgba8(70, 110, 50) : Color::rgba8(150, 120, 70);
    // Every screen shows the map's whole width (at 100 native pixels a unit); a taller
    // screen sees more of the ground above and below, a wider one less.
    auto& fit = cam.add<menu::ScaleCamera>();
    fit.nativeResolution = {map.worldWidth * 100.0f, map.worldHeight * 100.0f};
    // Then framed between the HUD's bars, so no stretch of road runs under them.
    auto& framing = cam.add<BattleCamera>();
    framing.mapWidth = map.worldWidth;
    framing.mapHeight = map.worldHeight;
    float top = -map.worldHeight * 0.5f, bottom = map.worldHeight * 0.5f;
    auto keepInSight = [&](MapPoint p) {
        top = std::max(top, p.y + map.roadWidth * 0.5f);
        bottom = std::min(bottom, p.y - map.roadWidth * 0.5f);
    };
    keepInSight(map.spawner);
    for (const auto& route : map.routes)
        for (const MapPoint& node : route) keepInSight(node);
    framing.roadsTop = top;
    framing.roadsBottom = bottom;

    Object& ground = e.scene().create("Map");
    SpriteRenderer& groundSprite = ground.add<SpriteRenderer>();
    groundSprite.sprite = mapSprite(map, e);
    // Known by name like every other picture, so data and scripts can name it too.
    e.resources().add<const Sprite>(groundSprite.sprite->name, groundSprite.sprite);
    groundSprite.sortingOrder = -100;

    buildRoads(e, map);
    std::vector<Ref<enemies::DrawPath>> paths = buildRoutes(e, map);

    // The match state and the round controller share one object.
    Object& gmObject = e.scene().create("GameManager");
    auto& gm = gmObject.add<battle::GameManager>();
    gm.money = map.startMoney;
    gm.lives = map.startLives;
    gm.sceneName = map.scene;
    gm.shareStoreLink = links(e).storeLink;
    auto& rounds = gmObject.add<battle::Rounds>();
    gmObject.add<battle::PauseHold>();
    gmObject.add<MatchRecord>();
    gmObject.add<MedalWatch>();
    // The replay of the match, kept as the last one of this map in the player's folder.
    match::ReplayHeader header;
    header.gameVersion = engine::buildVersion();
    header.dataDigest = gameData(e).digest;
    header.map = map.scene;
    header.seed = e.options().seed;
    gmObject.add<match::MatchJournal>().setUp(
        header, [](Engine& engine) { return replay::matchStateHash(engine); },
        e.dataDir().empty() ? std::string() : (std::filesystem::path(e.dataDir()) / "replays").string());
    for (auto& w : map.waves) rounds.roundValues.push_back({w.maxEnemyCount, w.maxGenerationRate});

    Object& spawner = e.scene().create("EnemyGenerator");
    spawner.setTag("EnemyGenerator");
    spawner.transform().setPosition({map.spawner.x, map.spawner.y, 0});
    auto& generator = spawner.add<battle::EnemyGenerator>();
    generator.enemy = enemyTemplate();
    generator.path = paths;

    buildHud(e, map, gm, rounds);
    buildGameOverPanels(e, gm, rounds);
    buildNewScorePanel(e, gm, rounds);
    addBattleKeys(gmObject, gm, rounds);
}

}  // namespace content
