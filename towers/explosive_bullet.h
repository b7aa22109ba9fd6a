// SPDX-License-Identifier: MIT
#pragma once
// Turns a projectile into a blast (a grenade, or a molotov when `molotov` is set). It
// acts once, when its object is destroyed, whatever destroyed it (contact or end of
// range): damage (and for a molotov, burning) reaches every enemy in the circle, while
// the visible effect and the sound are given once, on the first enemy found.

#include "engine/component.h"

namespace towers {

class ExplosiveBullet final : public engine::Component {
    ZB_COMPONENT(ExplosiveBullet)
public:
    float explosionArea = 0.0f;        // blast radius, world units
    engine::Ref<engine::Object> explosion;  // scene data; nothing reads it
    int fireDano = 0;                  // set by the tower at the shot
    bool molotov = false;              // set by the tower at the shot

private:
    // Runs while the world is still as it was at the end of the frame, so the blast
    // can query the physics around the dying shell.
    void onDestroy() override;

    bool oneTimeExplosion = false;
};

}  // namespace towers
