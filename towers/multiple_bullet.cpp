// SPDX-License-Identifier: MIT
#include "towers/multiple_bullet.h"

#include "engine/engine.h"
#include "towers/bullet.h"

namespace towers {

// Releases its whole ring in onStart, then onFrame only counts down to the emitter's own removal.
// The projectiles are separate objects that get their range here.
ZB_DESCRIBE(MultipleBullet, engine::Component) {
    t.field("singleBullet", &MultipleBullet::singleBullet)
        .field("numberOfBullets", &MultipleBullet::numberOfBullets)
        .field("angle", &MultipleBullet::angle)
        .field("bulletRange", &MultipleBullet::bulletRange);
}

void MultipleBullet::onStart() {
    const int n = numberOfBullets;
    // Guards the division below; an emitter with no projectiles still lives out its time.
    if (n <= 0) return;
    // With 7, the last leaves at angle + 306, so the closing gap is 54 degrees.
    const int step = 360 / n;  // deliberately truncated: 7 projectiles step by 51 degrees
    const engine::Vec3 at = transform().position();
    for (int i = 0; i < n; ++i) {
        // step × i stays within 0..359, so the product cannot overflow.
        float degrees = angle + static_cast<float>(step * i);
        engine::Object& copy = scene().instantiate(singleBullet, at, engine::Quat::euler(0.0f, 0.0f, degrees));
        multipleBullet = copy;
        if (auto* b = copy.get<Bullet>()) b->bulletRange = bulletRange;
    }
}

void MultipleBullet::onFrame() {
    timer += engine().time().deltaTime;
    if (timer >= 2.0f) scene().destroy(object());
}

}  // namespace towers
