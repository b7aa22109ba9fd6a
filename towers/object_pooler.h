// SPDX-License-Identifier: MIT
#pragma once
// A stack of idle objects: spawning takes the most recently returned one back (shown
// again), or builds a fresh copy of `poolItem` when the stack is empty; despawning
// hides an object and pushes it. Copies belong to the caller until handed back. The
// game's own code does not use a pool.

#include <vector>

#include "engine/component.h"
#include "engine/scene.h"

namespace towers {

class ObjectPooler final : public engine::Component {
    ZB_COMPONENT(ObjectPooler)
public:
    static constexpr engine::Instance<ObjectPooler> instance{};  // the pooler that last became active

    engine::Template poolItem;

    engine::Object* SpawnPooledObject();
    void Despawn(engine::Object& obj);

private:
    void onStart() override;

    std::vector<engine::Ref<engine::Object>> pooledObjects;  // top of the stack at the back
};

}  // namespace towers
