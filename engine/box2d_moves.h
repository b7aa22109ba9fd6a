// SPDX-License-Identifier: MIT
#pragma once
// How the engine moves a kinematic body on Box2D: the one place it is written, used by
// the physics world and by the bench that measures Box2D doing the game's physics
// work without the engine around it.

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

namespace engine::box2d {

// Moves a kinematic body as SetTransform does, having first shown the broad phase
// where it is heading. Once its shape has left its box in the tree, the new box
// reaches ahead along the move (as Box2D's own step does for the bodies it moves), so
// an enemy walking a road is reinserted about every 23 frames instead of every 7.
// Nothing answers differently: the tree only proposes candidates, exact tests decide.
void moveAhead(b2World& world, b2Body* body, const b2Vec2& from, const b2Vec2& to, float angle);

}  // namespace engine::box2d
