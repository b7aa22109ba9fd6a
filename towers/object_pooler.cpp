// SPDX-License-Identifier: MIT
#include "towers/object_pooler.h"

#include "engine/scene.h"

namespace towers {

ZB_DESCRIBE(ObjectPooler, engine::Component) { t.field("poolItem", &ObjectPooler::poolItem); }

void ObjectPooler::onStart() { instance = this; }

engine::Object* ObjectPooler::SpawnPooledObject() {
    while (!pooledObjects.empty()) {
        engine::Ref<engine::Object> top = std::move(pooledObjects.back());
        pooledObjects.pop_back();
        // An idle object the scene has destroyed meanwhile is gone for good; take the next.
        if (!top) continue;
        top->setActive(true);
        return top.get();
    }
    // Built where the template itself puts its root, not at a spawn point: instantiate
    // would overwrite the builder's position and rotation.
    engine::Scene& s = scene();
    s.beginBuild();
    engine::Object& copy = s.create(poolItem.name);
    if (poolItem.build) poolItem.build(copy);
    s.endBuild();
    return &copy;
}

void ObjectPooler::Despawn(engine::Object& obj) {
    obj.setActive(false);
    pooledObjects.emplace_back(obj);
}

}  // namespace towers
