// SPDX-License-Identifier: MIT
// Templates of the things copied at run time: the enemy, the nine towers and their
// projectiles. Tunable numbers come from data/weapons.json; the structure (children
// in their fixed order, tags, colliders) is what the game's components rely on.
#include "content/templates.h"

#include <cmath>

#include "content/assets.h"
#include "content/effects.h"
#include "content/feedback.h"
#include "content/game_data.h"
#include "content/scenes.h"
#include "content/weapons.h"
#include "enemies/enemy.h"
#include "enemies/follow_path.h"
#include "enemies/progress_bar.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/portable_math.h"
#include "engine/sprite_renderer.h"
#include "engine/ui.h"
#include "towers/bullet.h"
#include "towers/explosive_bullet.h"
#include "towers/ice_bullet.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

namespace content {

using namespace engine;

namespace {

// Draw layers, bottom to top.
constexpr int kLayerGroundFx = 4;
constexpr int kLayerRange = 5;
constexpr int kLayerTowerBase = 6;
constexpr int kLayerUnits = 10;
constexpr int kLayerUnitFx = 12;
constexpr int kLayerProjectiles = 14;
constexpr int kLayerBlast = 16;

Object& child(Object& parent, const std::string& name) { return parent.scene().create(name, &parent); }

SpriteRenderer& sprite(Object& o, const std::string& name, int layer) {
    SpriteRenderer& r = o.add<SpriteRenderer>();
    r.sprite = content::sprite(o.engine(), name);
    r.sortingOrder = layer;
    return r;
}

Animator& animate(Object& o, const std::string& controller, const std::string& skin = {}) {
    Animator& a = o.add<Animator>();
    a.setSkin(skin);
    a.setController(o.engine().resources().load<AnimationController>(controller));
    return a;
}

// An effect child: hidden until something shows it.
Object& effect(Object& parent, const std::string& name, const std::string& controller, int layer, float scale,
               bool oneShot) {
    Object& o = child(parent, name);
    SpriteRenderer& r = o.add<SpriteRenderer>();
    r.sortingOrder = layer;
    animate(o, controller);
    if (oneShot) o.add<OneShotEffect>();
    o.transform().setLocalScale({scale, scale, 1});
    o.setActive(false);
    return o;
}

std::vector<ComponentValues> sections(const WeaponData& w, std::initializer_list<const TypeInfo*> types) {
    std::vector<ComponentValues> out;
    for (auto& cv : w.values)
        for (const TypeInfo* t : types)
            if (cv.type == t) out.push_back(cv);
    return out;
}

Template projectileTemplate(const WeaponData& w) {
    return {"bullet " + w.name, [w](Object& root) {
                SpriteRenderer& r = sprite(root, w.projectile, kLayerProjectiles);
                (void)r;
                RigidBody& body = root.add<RigidBody>();
                body.bodyType = BodyType::Dynamic;
                CircleCollider& c = root.add<CircleCollider>();
                c.radius = w.geometry.projectileRadius;
                c.isTrigger = true;
                // A shot leaves from over the tower: a tap there must still find the tower.
                c.ignoreQueries = true;
                // Only enemies are hit: the road, the scenery and the tower it leaves
                // from make no contacts for it.
                c.contactTag = Tag::of("Enemy");
                root.add<towers::Bullet>();
                if (w.bomba || w.molotov) root.add<towers::ExplosiveBullet>();
                if (w.fumaca) root.add<towers::IceBullet>();
                applyValues(root, sections(w, {&towers::Bullet::staticType(), &RigidBody::staticType(),
                                          &towers::ExplosiveBullet::staticType(), &towers::IceBullet::staticType()}),
                            gameData(root.engine()).weaponsFile());
            }};
}

}  // namespace

Template enemyTemplate() {
    return {"Enemy", [](Object& root) {
                Engine& e = root.engine();
                root.setTag("Enemy");
                // The enemy's own sprite: a soft footprint that breathes with the walk.
                SpriteRenderer& shadow = root.add<SpriteRenderer>();
                shadow.sortingOrder = kLayerGroundFx;
                shadow.sprite = content::sprite(e, "enemy_shadow_0");
                auto& enemy = root.add<enemies::Enemy>();
                enemy.frames = {content::sprite(e, "enemy_shadow_0"), content::sprite(e, "enemy_shadow_1")};
                enemy.speed = 0.05f;
                auto& follow = root.add<enemies::FollowPath>();
                follow.movementSpeed = 0.85f;
                root.add<KillPay>();
                RigidBody& body = root.add<RigidBody>();
                body.bodyType = BodyType::Kinematic;
                root.add<CircleCollider>().radius = 0.32f;

                // Children 0..6: one visual per class.
                for (int c = 1; c <= enemies::kEnemyClasses; ++c) {
                    const enemies::EnemyClassRules& rules = enemies::enemyClassRules(c);
                    Object& v = child(root, "class " + std::to_string(c));
                    SpriteRenderer& r = v.add<SpriteRenderer>();
                    r.figure = true;
                    r.sortingOrder = kLayerUnits;
                    // Soldiers drawn a little larger and vehicles smaller than their
                    // pictures, so all of them read well against a road one unit wide.
                    v.transform().setLocalScale({rules.figureScale, rules.figureScale, 1});
                    animate(v, "corre", rules.skin);
                    v.setActive(false);
                }
                effect(root, "blast", "fx_blast", kLayerBlast, 1.4f, true);            // 7
                effect(root, "explosion", "fx_explosion", kLayerBlast, 1.5f, false);   // 8
                effect(root, "frozen", "fx_frozen", kLayerUnitFx, 1.1f, false);        // 9
                effect(root, "flames", "fx_flames", kLayerUnitFx, 0.9f, false);        // 10
                effect(root, "molotov fire", "fx_molotov", kLayerGroundFx, 1.1f, false);  // 11

                // 12: the life bar, a small world-space canvas over the unit: narrower
                // than a figure and framed in black, so the bars of a crowd stay apart.
                Object& barRoot = child(root, "life bar");
                barRoot.transform().setLocalPosition({0, 0.5f, 0});
                Canvas& canvas = barRoot.add<Canvas>();
                canvas.worldSpace = true;
                canvas.referenceResolution = {48, 10};
                canvas.worldUnitsPerPixel = 0.01f;
                canvas.sortOrder = 1;
                barRoot.add<RectTransform>().sizeDelta = {48, 10};
                auto& bar = barRoot.add<enemies::ProgressBar>();
                bar.BarColor = Color::rgba8(90, 220, 80);
                bar.BarAlertColor = Color::rgba8(235, 70, 50);
                bar.BarBackGroundColor = Color::rgba8(8, 8, 8, 235);
                bar.BarBackGroundSprite = content::sprite(e, "ui_bar_bg");
                for (const char* part : {"BarBackground", "Bar"}) {
                    Object& p = child(barRoot, part);
                    RectTransform& rt = p.add<RectTransform>();
                    rt.stretch();
                    UiImage& img = p.add<UiImage>();
                    img.raycastTarget = false;
                    img.sprite = content::sprite(e, std::string(part) == "Bar" ? "ui_bar_fill" : "ui_bar_bg");
                    if (std::string(part) == "Bar") {
                        // Inset, so the dark background frames the fill.
                        rt.sizeDelta = {-4, -4};
                        img.imageType = ImageType::Filled;
                        img.fillMethod = FillMethod::Horizontal;
                    }
                }
                enemy.Pb = bar;

                // 13: a skull beside the life bar while this enemy alone would end
                // the match if it got through.
                Object& danger = child(root, "danger");
                sprite(danger, "icon_skull", kLayerBlast + 1);
                danger.transform().setLocalPosition({-0.36f, 0.5f, 0});
                danger.transform().setLocalScale({0.42f, 0.42f, 1});
                danger.setActive(false);
            }};
}

Template towerTemplate(const WeaponData& w) {
    Template bullet = projectileTemplate(w);
    return {w.name, [w, bullet](Object& root) {
                Engine& e = root.engine();
                root.setTag("Canon");
                sprite(root, "tower_base_" + w.name, kLayerTowerBase);
                root.add<CircleCollider>().radius = w.geometry.towerRadius;

                // Child 0: the range circle, the second sprite in hierarchy order.
                Object& range = child(root, "canon_range");
                SpriteRenderer& rr = sprite(range, "range_ok", kLayerRange);
                rr.color = {1, 1, 1, 0.9f};
                // Child 1: the shooter figure, turned toward each target.
                Object& shooter = child(root, "shooter");
                SpriteRenderer& sr = shooter.add<SpriteRenderer>();
                sr.figure = true;
                sr.restHeadingDegrees = 90.0f;
                sr.sortingOrder = kLayerTowerBase + 1;
                animate(shooter, "atirador", w.name);
                Object& firePoint = child(root, "firePoint");
                firePoint.transform().setLocalPosition({w.geometry.firePoint.x, w.geometry.firePoint.y, 0});
                // A nameplate with the weapon's picture under the emplacement, so the
                // nine read apart at a glance, and a pip per upgrade over it.
                Object& badge = child(root, "badge");
                badge.transform().setLocalPosition({0, -0.47f, 0});
                badge.transform().setLocalScale({0.95f, 0.95f, 1});
                sprite(badge, "tower_badge_" + w.name, kLayerTowerBase + 2);
                Object& icon = child(badge, "icon");
                icon.transform().setLocalScale({0.5f, 0.5f, 1});
                sprite(icon, "icon_" + w.name, kLayerTowerBase + 3);
                for (int i = 0; i < 4; ++i) {
                    Object& pip = child(root, "pip " + std::to_string(i));
                    // Left to right over the top of the emplacement.
                    const float a = (120.0f - 20.0f * static_cast<float>(i)) * kDegToRad;
                    pip.transform().setLocalPosition({0.47f * engine::portable::cos(a), 0.47f * engine::portable::sin(a), 0});
                    pip.transform().setLocalScale({0.5f, 0.5f, 1});
                    sprite(pip, "pip_off", kLayerTowerBase + 2);
                }
                root.add<UpgradePips>();

                auto& shoot = root.add<towers::Shoot>();
                shoot.bullet = bullet;
                shoot.firePoint = firePoint;
                shoot.CanonRangeCircle = range;
                shoot.bomba = w.bomba;
                shoot.molotov = w.molotov;
                shoot.fumaca = w.fumaca;
                auto& upgrade = root.add<towers::UpgradeTower>();
                upgrade.imgArmaSelect = content::sprite(e, "icon_" + w.name);
                applyValues(root, sections(w, {&towers::Shoot::staticType(), &towers::UpgradeTower::staticType()}),
                            gameData(e).weaponsFile());
                // The tower's panel shows the weapon's one name, from the table of texts.
                upgrade.towerName = w.title;
            }};
}

void installTemplates(Engine& engine) {
    auto add = [&](Template t) {
        std::string name = t.name;
        engine.resources().add<Template>(std::move(name), std::make_shared<Template>(std::move(t)));
    };
    add(enemyTemplate());
    for (const WeaponData& w : weapons(engine)) {
        add(towerTemplate(w));
        add(projectileTemplate(w));
    }
}

Template towerTemplate(Engine& engine, const std::string& weaponName) { return towerTemplate(weapon(engine, weaponName)); }

}  // namespace content
