// SPDX-License-Identifier: MIT
#pragma once
// Builders for the small battle scenes the enemy and round tests step through: a match
// state, a sound registry with short clips, the three animation controllers, routes
// and the enemy template with its children by index.

#include <memory>
#include <string>
#include <vector>

#include "battle/enemy_generator.h"
#include "battle/game_manager.h"
#include "tests/support/quiet_engine.h"
#include "enemies/draw_path.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "enemies/progress_bar.h"
#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "menu/audio_manager.h"

namespace zbtest {

inline std::shared_ptr<const engine::Sprite> sprite(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->name = name;
    return s;
}

inline engine::SpriteList sprites(int n, const std::string& prefix = "f") {
    engine::SpriteList list;
    for (int i = 0; i < n; ++i) list.push_back(sprite(prefix + std::to_string(i)));
    return list;
}

inline battle::GameManager& makeGameManager(engine::Engine& e, const std::string& sceneName = "Scene01") {
    engine::Scene& s = e.scene();
    s.beginBuild();
    battle::GameManager& gm = s.create("GameManager").add<battle::GameManager>();
    // Set while the build is still open, so the component has its scene name before endBuild
    // closes the scene set-up.
    gm.sceneName = sceneName;
    s.endBuild();
    return gm;
}

inline menu::AudioManager& makeAudio(engine::Engine& e, const std::vector<std::string>& names) {
    engine::Scene& s = e.scene();
    s.beginBuild();
    menu::AudioManager& am = s.create("AudioManager").add<menu::AudioManager>();
    for (const std::string& n : names) {
        menu::Audio a;
        a.clipName = n;
        a.Volume = 1.0f;
        // The clip holds 80 zeroed samples: the tests count plays by clip name and need no audible
        // sound.
        a.clip = std::make_shared<engine::AudioClip>(engine::AudioClip{n, 8000, std::vector<std::int16_t>(80)});
        am.audios.push_back(a);
    }
    s.endBuild();
    return am;
}

inline void addControllers(engine::Engine& e) {
    for (const char* name : {"morte", "fumaca", "corre"}) {
        auto c = std::make_shared<engine::AnimationController>();
        c->name = name;
        // Each controller has a single state named like itself, with two sprites such as "morte0"
        // and "morte1", so tests can tell controllers apart by name alone.
        c->states.push_back(engine::AnimationClip{name, sprites(2, name), {}, 10.0f, true, {}});
        e.resources().add(name, c);
    }
}

inline engine::Object* child(engine::Object& o, int index) { return o.child(index); }

// The enemy template: tag "Enemy", Enemy + FollowPath + SpriteRenderer on the root,
// twelve children by index (0..6 class visuals with animators) and a life bar.
inline engine::Template enemyTemplate(engine::SpriteList frames = sprites(3)) {
    // The list is captured by value, because the builder runs later, at each instantiate, when the
    // caller's own list may be gone.
    return {"Enemy", [frames](engine::Object& root) {
                engine::Scene& s = root.scene();
                root.setTag("Enemy");
                root.add<engine::SpriteRenderer>();
                enemies::Enemy& enemy = root.add<enemies::Enemy>();
                root.add<enemies::FollowPath>();
                enemy.frames = frames;
                for (int i = 0; i < 12; ++i) {
                    // Creation order gives the child index, so these twelve must come before
                    // LifeBar. Class c uses child c - 1, which is why exactly the first seven get
                    // a renderer and an animator.
                    engine::Object& c = s.create("child" + std::to_string(i), &root);
                    if (i < 7) {
                        c.add<engine::SpriteRenderer>();
                        c.add<engine::Animator>();
                        c.setActive(false);
                    }
                    if (i >= 7) c.setActive(false);
                }
                engine::Object& bar = s.create("LifeBar", &root);
                enemies::ProgressBar& pb = bar.add<enemies::ProgressBar>();
                s.create("Bar", &bar).add<engine::UiImage>();
                s.create("BarBackground", &bar).add<engine::UiImage>();
                enemy.Pb = pb;
            }};
}

inline enemies::DrawPath& makeRoute(engine::Engine& e, const std::vector<engine::Vec3>& nodes,
                                    const std::string& name = "Route") {
    engine::Scene& s = e.scene();
    engine::Object& root = s.create(name);
    enemies::DrawPath& route = root.add<enemies::DrawPath>();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        engine::Object& n = s.create(name + "Node" + std::to_string(i), &root);
        n.transform().setPosition(nodes[i]);
    }
    // Has to follow the loop: nodes created after the collection would not be part of the route.
    route.CollectNodes();
    return route;
}

// An enemy copy as the spawner makes it: life, class and route set before its start.
inline enemies::Enemy& spawnEnemy(engine::Engine& e, engine::Vec3 at, int enemyClass, int life,
                                  enemies::DrawPath* route = nullptr, const engine::Template& t = enemyTemplate()) {
    // Class, life and route are written between instantiate and the next engine frame, in which
    // the enemy starts, so its first step already sees them. Without a route the walker's path
    // stays as the template left it.
    engine::Object& o = e.scene().instantiate(t, at);
    auto* enemy = o.get<enemies::Enemy>();
    enemy->enemyClass = enemyClass;
    enemy->enemyLifeCount = life;
    if (route) o.get<enemies::FollowPath>()->path = route;
    return *enemy;
}

// A spawner on the object tagged "EnemyGenerator" whose copies are bare objects tagged
// "Enemy": enough for the round controller to count a wave out and see it gone.
inline battle::EnemyGenerator& makeSpawner(engine::Engine& e) {
    engine::Object& o = e.scene().create("EnemyGenerator");
    o.setTag("EnemyGenerator");
    battle::EnemyGenerator& gen = o.add<battle::EnemyGenerator>();
    gen.enemy = {"Enemy", [](engine::Object& root) { root.setTag("Enemy"); }};
    return gen;
}

}  // namespace zbtest
