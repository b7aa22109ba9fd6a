// SPDX-License-Identifier: MIT
#include "engine/box2d_moves.h"

#include <box2d/box2d.h>

#include <algorithm>

namespace engine::box2d {

namespace {

// Box2D keeps a fixture's entries in the broad phase to itself; a class derived from
// it may name them, and a member pointer named that way reaches them on any fixture.
struct FixtureEntries final : b2Fixture {
    static b2FixtureProxy* proxies(const b2Fixture& f) { return f.*(&FixtureEntries::m_proxies); }
    static int32 count(const b2Fixture& f) { return f.*(&FixtureEntries::m_proxyCount); }
};

}  // namespace

// The reach stays within what SetTransform's own update then keeps (4 box margins),
// or SetTransform would shrink the box again at once.
void moveAhead(b2World& world, b2Body* body, const b2Vec2& from, const b2Vec2& to, float angle) {
    const b2Vec2 move = to - from;
    const float len = move.Length();
    constexpr float kMovesAhead = 4.0f;  // times Box2D's multiplier of 4: 16 moves
    if (len > 0.0f && len <= b2_aabbExtension) {
        const float ahead = std::min(kMovesAhead, b2_aabbExtension / len);
        b2BroadPhase& broadPhase = const_cast<b2ContactManager&>(world.GetContactManager()).m_broadPhase;
        const b2Transform xf(to, b2Rot(angle));
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureProxy* entries = FixtureEntries::proxies(*f);
            for (int32 i = 0; i < FixtureEntries::count(*f); ++i) {
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, xf, entries[i].childIndex);
                // Most moves stay inside the box the tree holds, and the tree then keeps
                // it unless it is far too large (more than its margin plus four more
                // beyond the shape, in every version of the test). Such a move is
                // passed by here, as MoveProxy would pass it, without the call.
                const b2AABB& held = broadPhase.GetFatAABB(entries[i].proxyId);
                const b2Vec2 keep(5.0f * b2_aabbExtension, 5.0f * b2_aabbExtension);
                b2AABB near;
                near.lowerBound = box.lowerBound - keep;
                near.upperBound = box.upperBound + keep;
                if (held.Contains(box) && near.Contains(held)) continue;
                broadPhase.MoveProxy(entries[i].proxyId, box, ahead * move);
            }
        }
    }
    body->SetTransform(to, angle);
}

}  // namespace engine::box2d
