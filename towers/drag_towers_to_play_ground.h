// SPDX-License-Identifier: MIT
#pragma once
// One weapon of the shop bar. Dragging from the button makes a copy of `tower` that
// follows the pointer with its range circle showing whether the spot is free; the
// drop either places it (shooting on, price charged) or throws it away. The money is
// tested once, at drag begin; a drag that began too poor stays inert to its end. Every
// frame the button is tinted light when the tower is affordable, dark when not.
//
// The tower template needs Shoot and UpgradeTower on its root, a root collider tagged
// "Canon" covering its own position, and at least two active sprite renderers in
// hierarchy order, the second being the range circle (child "canon_range").
//
// The carried copy is only the player's view of the drag: the drop places a fresh
// tower at the spot (PlaceAt, the one way a tower enters the match, which a replay
// takes too), so what the match holds does not depend on the path of the drag.

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace engine {
class SpriteRenderer;
}

namespace towers {

class DragTowersToPlayGround final : public engine::Component, public engine::DragHandler {
    ZB_COMPONENT(DragTowersToPlayGround)
public:
    engine::Template tower;
    int towerPrice = 0;
    engine::Vec3 offset;  // world offset from the pointer to the carried tower
    // 0: range-circle look on a free spot; 1: on a blocked spot.
    std::vector<std::shared_ptr<const engine::Sprite>> canon_rangeSprite;
    // What the tower it places starts with (its Shoot's four stats), for the shop's
    // catalogue, which shows them as the tower's own panel does once it stands.
    float fireRate = 0.0f, fireRange = 0.0f;
    int fireDano = 0, firePente = 0;

    // The placement test at the pointer's current position; creates nothing despite
    // its name. True when no UI element of the shop's canvas lies over the spot, no
    // collider other than the carried tower's own covers it, and the tower's footprint
    // lies wholly on the screen and clear of every HUD cover (the bars that hide the
    // ground, wherever the layout puts them).
    bool CreatTower();

    // Places this button's tower at a world point, as a successful drop does: false,
    // placing nothing, when the money does not reach the price or another collider
    // covers the point (the carried copy, going away, does not count).
    bool PlaceAt(engine::Vec3 point);

    // Told when a drag is refused, so the scene can show it: a drag begun with too
    // little money, or a drop on a spot where the tower cannot stand (world position).
    // One listener; a second call replaces the first.
    enum class Refusal { TooPoor, BadSpot };
    using RefusalListener = std::function<void(Refusal, engine::Vec3 where)>;
    void SetRefusalListener(RefusalListener listener) { onRefused_ = std::move(listener); }

    void onBeginDrag(const engine::PointerEventData& event) override;
    void onDrag(const engine::PointerEventData& event) override;
    void onEndDrag(const engine::PointerEventData& event) override;

private:
    void onStart() override;
    void onFrame() override;
    engine::Object* RangeCircle() const;
    bool FootprintInView(engine::Vec3 at);

    RefusalListener onRefused_;
    engine::Ref<engine::Object> towerTodrag;  // the last copy made; kept after the drop
    engine::Vec3 DragStartPos;                // kept from the design; nothing reads it
    bool thereIsEnoughMoney = false;
    engine::Ref<engine::HitTester> graphicRaycaster;
    std::vector<engine::Ref<engine::SpriteRenderer>> sp;  // fetched anew at every drag move
};

}  // namespace towers
