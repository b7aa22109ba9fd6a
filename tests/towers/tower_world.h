// SPDX-License-Identifier: MIT
#pragma once
// A small battle scene built for the tower tests: a camera, the match state, the audio
// registry with the tower sounds, the shared upgrade panel with its named children,
// a route for the enemies, and helpers that make enemies, towers and projectiles.
//
// Screen 1280x720 at 80 pixels per unit with the camera at the origin: the world runs
// from x -8 to 8 and y -4.5 to 4.5. The UI sits in the top strip (screen y < 100,
// world y > 3.25), so every spot below it is plain ground.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/game_manager.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"
#include "towers/bullet.h"
#include "towers/drag_towers_to_play_ground.h"
#include "towers/explosive_bullet.h"
#include "towers/ice_bullet.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

namespace towers::testing {

using engine::Object;
using engine::Vec2;
using engine::Vec3;

inline engine::EngineOptions quietOptions() {
    engine::EngineOptions o;
    o.echoLog = false;
    return o;
}

inline std::shared_ptr<const engine::Sprite> namedSprite(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    auto image = std::make_shared<engine::Image>();
    image->width = image->height = 4;
    image->rgba.assign(4 * 4 * 4, 255);
    s->image = image;
    return s;
}

// The knobs of one tower template; the defaults make a plain gun that never moves
// its bullets (speed 0), so shots can be counted where they were fired.
struct TowerKit {
    float fireRate = 0.0f;
    float fireRange = 3.0f;
    int fireDano = 2;
    int firePente = 7;
    bool bomba = false, molotov = false, fumaca = false;
    float bulletSpeed = 0.0f;
    float explosionArea = 0.0f;  // > 0 adds an ExplosiveBullet
    float freezArea = 0.0f;      // > 0 adds an IceBullet
    std::string towerName = "PISTOLA";
    float fireRateUpgrade = 0.25f, fireRangeUpgrade = 4.0f;
    int fireDanoUpgrade = 5, firePenteUpgrade = 12;
    bool withCollider = true;
};

class TowerWorld : public ::testing::Test {
protected:
    engine::Engine engine{quietOptions()};
    battle::GameManager* gm = nullptr;
    menu::AudioManager* audio = nullptr;
    engine::Camera* camera = nullptr;
    Object* canvas = nullptr;
    Object* panel = nullptr;
    Object* sellButton = nullptr;
    Object* imgemArmaUp = nullptr;
    Object* descriptionPanel = nullptr;
    Object* bgMenu = nullptr;
    enemies::DrawPath* route = nullptr;

    engine::Scene& scene() { return engine.scene(); }

    TowerWorld() { buildMatch(); }

    // A widget under `parent` at screen rect (x, y, w, h), top-left origin.
    Object& widget(const std::string& name, Object& parent, float x, float y, float w, float h) {
        Object& o = scene().create(name, &parent);
        auto& rt = o.add<engine::RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.pivot = {0, 1};
        rt.anchoredPosition = {x, -y};
        rt.sizeDelta = {w, h};
        return o;
    }
    Object& labelled(const std::string& name, Object& parent, float x, float y) {
        Object& o = widget(name, parent, x, y, 60, 30);
        Object& label = widget("Text", o, 0, 0, 60, 30);
        label.add<engine::Text>();
        return o;
    }
    Object& button(const std::string& name, Object& parent, float x, float y) {
        Object& o = labelled(name, parent, x, y);
        o.add<engine::UiImage>();
        o.add<engine::Button>();
        return o;
    }

    void buildMatch() {
        engine::Scene& s = scene();
        s.beginBuild();
        Object& cam = s.create("Main Camera");
        camera = &cam.add<engine::Camera>();

        Object& sounds = s.create("Audio");
        audio = &sounds.add<menu::AudioManager>();
        for (const char* name : {"Fire", "Granade", "Molotov", "Smoke", "Explosion", "Music"}) {
            auto clip = std::make_shared<engine::AudioClip>();
            clip->name = name;
            clip->samples.assign(4410, 0);
            menu::Audio a;
            a.clipName = name;
            a.Volume = 1.0f;
            a.clip = clip;
            audio->audios.push_back(a);
        }

        canvas = &s.create("Canvas");
        canvas->add<engine::Canvas>();
        canvas->add<engine::HitTester>();
        // The upgrade panel: top-right corner, collapsed until a tower is selected.
        panel = &widget("UpgradeTowerPanel", *canvas, 700, 0, 580, 100);
        panel->add<engine::Group>();
        button("Upgarde Fire Rate", *panel, 0, 0);
        button("Upgarde Fire Range", *panel, 70, 0);
        button("Upgarde Fire Dano", *panel, 140, 0);
        button("Upgarde Fire Pente", *panel, 210, 0);
        button("CloseUpPanel", *panel, 280, 0);
        sellButton = &button("Sell Tower", *panel, 350, 0);
        for (const char* name : {"Speed", "Range", "Dano", "Pente", "Tower Name"})
            labelled(name, *panel, 420, 40);
        imgemArmaUp = &widget("imgemArmaUp", *panel, 500, 40, 40, 40);
        imgemArmaUp->add<engine::UiImage>();
        panel->transform().setLocalScale({0, 0, 0});
        // Not UI widgets: showing them never covers the field.
        descriptionPanel = &s.create("towerDescriptionPanel");
        bgMenu = &s.create("bgMenu");

        Object& match = s.create("GameManager");
        gm = &match.add<battle::GameManager>();
        gm->money = 1000;
        gm->imgemArmaUp = imgemArmaUp;
        gm->towerDescriptionPanel = descriptionPanel;
        gm->bgMenu = bgMenu;

        // A route far off the field: enemies stand still (speed 0) and never arrive.
        Object& path = s.create("Path");
        route = &path.add<enemies::DrawPath>();
        for (int i = 0; i < 20; ++i) {
            Object& node = s.create("node" + std::to_string(i), &path);
            node.transform().setPosition({100.0f + static_cast<float>(i) * 10.0f, 100.0f, 0.0f});
        }
        route->CollectNodes();
        s.endBuild();
    }

    // ---- enemies
    Object& enemy(Vec2 at, int nodeID = 1, int life = 100) {
        engine::Scene& s = scene();
        s.beginBuild();
        Object& e = s.create("Enemy");
        e.setTag("Enemy");
        for (int i = 0; i < 12; ++i) {
            Object& c = s.create("child" + std::to_string(i), &e);
            c.setActive(false);
        }
        e.add<engine::SpriteRenderer>();
        auto& en = e.add<enemies::Enemy>();
        en.enemyLifeCount = life;
        en.frames = {namedSprite("a"), namedSprite("b")};
        auto& fp = e.add<enemies::FollowPath>();
        fp.path = route;
        fp.movementSpeed = 0.0f;
        fp.nodeID = nodeID;
        auto& body = e.add<engine::RigidBody>();
        body.bodyType = engine::BodyType::Kinematic;
        auto& col = e.add<engine::CircleCollider>();
        col.radius = 0.25f;
        e.transform().setPosition({at.x, at.y, 0.0f});
        s.endBuild();
        return e;
    }
    static enemies::Enemy& enemyOf(Object& o) { return *o.get<enemies::Enemy>(); }
    static enemies::FollowPath& pathOf(Object& o) { return *o.get<enemies::FollowPath>(); }

    // ---- projectiles
    static engine::Template bulletTemplate(const TowerKit& kit) {
        return {"Bullet", [kit](Object& root) {
                    auto& b = root.add<Bullet>();
                    b.speed = kit.bulletSpeed;
                    auto& body = root.add<engine::RigidBody>();
                    body.bodyType = engine::BodyType::Dynamic;
                    body.mass = 1.0f;
                    body.linearDamping = 1.0f;
                    auto& col = root.add<engine::CircleCollider>();
                    col.radius = 0.1f;
                    col.isTrigger = true;
                    col.contactTag = engine::Tag::of("Enemy");  // as the game's projectiles
                    if (kit.explosionArea > 0.0f) root.add<ExplosiveBullet>().explosionArea = kit.explosionArea;
                    if (kit.freezArea > 0.0f) root.add<IceBullet>().freezArea = kit.freezArea;
                }};
    }

    // ---- towers
    // Children: 0 "canon_range" (second sprite renderer in hierarchy order), 1 the
    // shooter figure with its animator, 2 the fire point.
    engine::Template towerTemplate(const TowerKit& kit) {
        auto controller = std::make_shared<engine::AnimationController>();
        for (const char* state : {"idle", "fire", "reload"}) {
            engine::AnimationClip clip;
            clip.name = state;
            clip.frames = {namedSprite(state)};
            clip.loop = false;
            controller->states.push_back(clip);
        }
        return {"Tower", [this, kit, controller](Object& root) {
                    engine::Scene& s = scene();
                    root.setTag("Canon");
                    root.add<engine::SpriteRenderer>();
                    Object& range = s.create("canon_range", &root);
                    range.add<engine::SpriteRenderer>();
                    Object& figure = s.create("figure", &root);
                    figure.add<engine::SpriteRenderer>().figure = true;
                    figure.add<engine::Animator>().setController(controller);
                    // Off the root collider, so a tap on the tower never meets its own shots.
                    Object& point = s.create("firePoint", &root);
                    point.transform().setLocalPosition({0.0f, -0.6f, 0.0f});
                    auto& shoot = root.add<Shoot>();
                    shoot.bullet = bulletTemplate(kit);
                    shoot.fireRate = kit.fireRate;
                    shoot.fireRange = kit.fireRange;
                    shoot.fireDano = kit.fireDano;
                    shoot.firePente = kit.firePente;
                    shoot.bomba = kit.bomba;
                    shoot.molotov = kit.molotov;
                    shoot.fumaca = kit.fumaca;
                    shoot.firePoint = point;
                    shoot.CanonRangeCircle = range;
                    auto& up = root.add<UpgradeTower>();
                    up.towerName = kit.towerName;
                    up.imgArmaSelect = namedSprite("select-" + kit.towerName);
                    up.fireRateUpgrade = kit.fireRateUpgrade;
                    up.fireRangeUpgrade = kit.fireRangeUpgrade;
                    up.fireDanoUpgrade = kit.fireDanoUpgrade;
                    up.firePenteUpgrade = kit.firePenteUpgrade;
                    if (kit.withCollider) {
                        root.add<engine::RigidBody>().bodyType = engine::BodyType::Static;
                        root.add<engine::CircleCollider>().radius = 0.4f;
                    }
                }};
    }
    // A placed tower: shooting, range circle hidden, as the shop leaves it.
    Object& tower(Vec2 at, const TowerKit& kit = {}) {
        Object& t = scene().instantiate(towerTemplate(kit), {at.x, at.y, 0.0f});
        t.get<Shoot>()->startShooting = true;
        t.findChild("canon_range")->setActive(false);
        return t;
    }
    static Shoot& shootOf(Object& o) { return *o.get<Shoot>(); }
    static UpgradeTower& upgradeOf(Object& o) { return *o.get<UpgradeTower>(); }
    static engine::Animator& animatorOf(Object& t) { return *t.child(1)->get<engine::Animator>(); }

    std::vector<Bullet*> bullets() { return scene().findAll<Bullet>(); }
    int plays(const std::string& sound) { return engine.audio().playCount(sound); }

    // ---- screen and pointer
    Vec2 screenOf(Vec2 world) {
        Vec3 s = camera->worldToScreen({world.x, world.y, 0.0f});
        return {s.x, s.y};
    }
    // One tap: down in one frame, up in the next.
    void tap(Vec2 screen) {
        engine.input().pointerDown(screen);
        engine.frame();
        engine.input().pointerUp(screen);
        engine.frame();
    }
    void tapWorld(Vec2 world) { tap(screenOf(world)); }

    // ---- panel
    Object& panelChild(const char* name) { return *panel->findChild(name); }
    std::string labelOf(Object& o) { return o.getInChildren<engine::Text>()->text; }
    std::string label(const char* name) { return labelOf(*scene().find(name)); }
    std::string buttonLabel(const char* name) { return labelOf(panelChild(name)); }
    engine::Color buttonColor(const char* name) { return panelChild(name).get<engine::UiImage>()->color; }
    void press(const char* name) { panelChild(name).get<engine::Button>()->click(); }
    bool panelOpen() { return panel->transform().localScale().x == 1.0f && panel->get<engine::Group>()->alpha == 1.0f; }
};

}  // namespace towers::testing
