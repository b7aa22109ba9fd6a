// SPDX-License-Identifier: MIT
#include "towers/drag_towers_to_play_ground.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/sprite_renderer.h"
#include "match/counts.h"
#include "match/match_journal.h"
#include "match/match_state.h"
#include "towers/shoot.h"
#include "towers/upgrade_tower.h"

namespace towers {

// Turns a drag on this object into a bought tower. Beginning the drag makes a trial copy of the
// template, each move carries it and tests the ground, and letting go destroys it and hands its
// position to PlaceAt, which checks again, builds a separate tower and takes the money.
// thereIsEnoughMoney gates the moves and the release, while towerTodrag and sp hold the copy and
// its renderers between events.
ZB_DESCRIBE(DragTowersToPlayGround, engine::Component) {
    t.field("tower", &DragTowersToPlayGround::tower)
        .field("towerPrice", &DragTowersToPlayGround::towerPrice)
        .field("offset", &DragTowersToPlayGround::offset)
        .field("canon_rangeSprite", &DragTowersToPlayGround::canon_rangeSprite)
        .field("fireRate", &DragTowersToPlayGround::fireRate)
        .field("fireRange", &DragTowersToPlayGround::fireRange)
        .field("fireDano", &DragTowersToPlayGround::fireDano)
        .field("firePente", &DragTowersToPlayGround::firePente);
}

namespace {
// Without a match the balance reads 0, so a tower with a positive price is greyed out and cannot
// be dragged.
int money() {
    auto& gm = match::MatchState::instance;
    return gm ? gm->money : 0;
}
}  // namespace

void DragTowersToPlayGround::onStart() { graphicRaycaster = scene().findFirst<engine::HitTester>(); }

void DragTowersToPlayGround::onFrame() {
    if (auto* image = get<engine::UiImage>())
        image->color = money() >= towerPrice ? engine::Color::rgba8(238, 238, 238, 255)
                                             : engine::Color::rgba8(119, 119, 119, 255);
}

void DragTowersToPlayGround::onBeginDrag(const engine::PointerEventData&) {
    // Nothing to carry over a replay's field.
    if (match::MatchJournal::watching(engine())) {
        // onDrag and onEndDrag both test this flag, so clearing it makes the rest of the gesture
        // do nothing.
        thereIsEnoughMoney = false;
        return;
    }
    thereIsEnoughMoney = towerPrice <= money();
    if (!thereIsEnoughMoney) {
        if (onRefused_) onRefused_(Refusal::TooPoor, transform().position());
        return;
    }
    // The copy's onCreate runs here: every drag, even one thrown away, wires a tower
    // to the upgrade panel and writes its stat texts.
    engine::Object& copy = scene().instantiate(tower, transform().position(), engine::Quat::identity());
    towerTodrag = copy;
    // The carried copy must not fire; PlaceAt turns shooting on for the tower it builds.
    if (auto* shoot = copy.get<Shoot>()) shoot->startShooting = false;
    if (auto* upgrade = copy.get<UpgradeTower>()) upgrade->towerPrice = towerPrice;
}

// Reads sp as onDrag last filled it and takes entry 1 as the circle, so the order of the
// template's renderers matters.
engine::Object* DragTowersToPlayGround::RangeCircle() const {
    // The template promises at least two renderers; with fewer there is no circle.
    if (sp.size() < 2 || !sp[1]) return nullptr;
    return &sp[1]->object();
}

void DragTowersToPlayGround::onDrag(const engine::PointerEventData& event) {
    if (!thereIsEnoughMoney || !towerTodrag) return;
    engine::Camera* camera = engine::mainCamera(engine());
    if (!camera) return;
    engine::Vec3 w = camera->screenToWorld({event.position.x, event.position.y, 0.0f});
    towerTodrag->transform().setPosition({w.x + offset.x, w.y + offset.y, 0.0f});

    // Collected afresh on each move, because every drag has a new copy with renderers of its own.
    sp.clear();
    for (engine::SpriteRenderer* r : towerTodrag->getAllInChildren<engine::SpriteRenderer>()) sp.emplace_back(r);
    engine::Object* circle = RangeCircle();
    if (!circle) return;
    if (auto* shoot = circle->getInParent<Shoot>()) {
        float r = shoot->fireRange;
        circle->transform().setLocalScale({r, r, 1.0f});
    }
    const bool valid = CreatTower();
    const std::size_t look = valid ? 0 : 1;
    // Sprite 0 marks a spot that would be accepted and sprite 1 a refused one; a list too short
    // for the index leaves the sprite as it was.
    if (look < canon_rangeSprite.size()) sp[1]->sprite = canon_rangeSprite[look];
}

// Creates nothing: it answers whether the carried tower may stand at the pointer. The pointer goes
// to world space, gains the offset and returns to the screen, so the UI is tested under the tower
// and not under the pointer.
bool DragTowersToPlayGround::CreatTower() {
    engine::Camera* camera = engine::mainCamera(engine());
    if (!camera) return false;
    const engine::Vec2 pointer = engine().input().pointerPosition();
    engine::Vec3 p = camera->screenToWorld({pointer.x, pointer.y, 0.0f});
    engine::Vec3 s = camera->worldToScreen(p + offset);
    const bool overUi = graphicRaycaster && !graphicRaycaster->raycast({s.x, s.y}).empty();
    engine::Vec3 q = camera->screenToWorld({s.x, s.y, 0.0f});
    // The carried tower stands at q, so its own root collider is always one of these.
    const auto colliders = engine().physics().overlapPointAll(q.xy());
    // One collider is therefore free ground, and a second one refuses the spot.
    return !overUi && colliders.size() < 2 && FootprintInView(q);
}

bool DragTowersToPlayGround::FootprintInView(engine::Vec3 at) {
    engine::Camera* camera = engine::mainCamera(engine());
    if (!camera) return false;
    // The tower's own footprint: its root collider, or a point without one.
    float radius = 0.0f;
    if (towerTodrag)
        if (auto* circle = towerTodrag->get<engine::CircleCollider>()) radius = circle->radius;
    const engine::Vec3 centre = camera->worldToScreen(at);
    const engine::Vec3 edge = camera->worldToScreen({at.x + radius, at.y, at.z});
    // Projecting a point one radius to the right gives the radius in screen units, whatever the
    // camera's zoom.
    const float r = std::fabs(edge.x - centre.x);
    const float w = static_cast<float>(engine().platform().screenWidth());
    const float h = static_cast<float>(engine().platform().screenHeight());
    // Wholly on the screen: a tower half off it could never be tapped again.
    if (centre.x - r < 0.0f || centre.y - r < 0.0f || centre.x + r > w || centre.y + r > h) return false;
    // Nowhere under the HUD's bars, whatever their layout: they hide the ground.
    for (const engine::Rect& rect : engine().ui().coveredRects()) {
        // The nearest point of the bar to the centre decides. For a bar spanning 0-100 by 0-50 and
        // a centre at (130, 40), that is (100, 40), 30 away: a radius of 20 is clear, one of 35 is
        // covered.
        const float nx = std::clamp(centre.x, rect.x, rect.x + rect.w);
        const float ny = std::clamp(centre.y, rect.y, rect.y + rect.h);
        const float dx = centre.x - nx, dy = centre.y - ny;
        // The small margin matters for a zero radius: a point lying on a bar has distance 0, and 0
        // < 0 would let it through.
        if (!rect.empty() && dx * dx + dy * dy < r * r + 1e-6f) return false;
    }
    return true;
}

void DragTowersToPlayGround::onEndDrag(const engine::PointerEventData&) {
    if (!thereIsEnoughMoney) return;
    if (!CreatTower()) {
        if (onRefused_ && towerTodrag) onRefused_(Refusal::BadSpot, towerTodrag->transform().position());
        scene().destroy(towerTodrag.get());
        return;
    }
    if (!towerTodrag) return;
    const engine::Vec3 at = towerTodrag->transform().position();
    // The copy has to be marked for removal before PlaceAt runs, which skips colliders of
    // departing objects; otherwise the copy's own collider would refuse the spot.
    scene().destroy(towerTodrag.get());
    PlaceAt(at);
}

namespace {
// Looks up through the parents too, since a collider may sit on a child of the object being
// removed.
bool goingAway(const engine::Object& o) {
    for (const engine::Object* p = &o; p; p = p->parent())
        if (p->destroyRequested()) return true;
    return false;
}

int weaponIndex(const std::string& name) {
    for (int i = 0; i < match::kWeapons; ++i)
        if (name == match::kWeaponNames[i]) return i;
    return -1;
}
}  // namespace

// Returns false before any tower is built or money taken. It repeats the money and ground checks
// itself because the journal's callback also enters here, without a drag before it.
bool DragTowersToPlayGround::PlaceAt(engine::Vec3 point) {
    match::MatchState* gm = match::MatchState::instance.get();
    if (!gm || money() < towerPrice || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    for (engine::Collider* c : engine().physics().overlapPointAll(point.xy()))
        if (!goingAway(c->object())) return false;
    const int weapon = weaponIndex(object().name());
    if (match::MatchJournal* journal = match::MatchJournal::of(engine())) {
        match::Action action{0, match::ActionKind::PlaceTower, static_cast<std::uint8_t>(weapon < 0 ? 0 : weapon),
                              point.x, point.y};
        // An unknown weapon name is refused before the journal sees it, so the 0 filled in above
        // is never admitted in its place. Without a journal the name is not checked.
        if (weapon < 0 || !journal->admit(action, [this, point] { PlaceAt(point); })) return false;
    }
    engine::Object& placed = scene().instantiate(tower, {point.x, point.y, 0.0f}, engine::Quat::identity());
    towerTodrag = placed;
    if (auto* shoot = placed.get<Shoot>()) shoot->startShooting = true;
    if (auto* upgrade = placed.get<UpgradeTower>()) {
        upgrade->towerPrice = towerPrice;
        upgrade->HidePanel();
    }
    gm->money = engine::wrapSub(gm->money, towerPrice);
    match::count(engine(), match::Count::towersPlaced);
    // The range circle shows only while the tower is selected.
    const auto renderers = placed.getAllInChildren<engine::SpriteRenderer>();
    // Entry 1 is the circle here as in RangeCircle.
    if (renderers.size() >= 2) renderers[1]->object().setActive(false);
    return true;
}

}  // namespace towers
