// SPDX-License-Identifier: MIT
#pragma once
// The base of every component. Lifecycle moments, in the order the engine calls them:
//   onCreate  at once when the object is built or copied from a template (after the
//             whole copy exists, so children can be looked up);
//   onStart   before the component's first frame step; a component made during a
//             frame starts in the next one;
//   onFrame   once per frame while active and enabled, in creation order;
//   onTriggerEnter  after the physics step, for each new trigger contact;
//   onEnable / onDisable  when it becomes active or inactive after creation;
//   onDestroy at the end of the frame in which its object was destroyed, while the
//             world is still as it was.

#include <cstdint>
#include <string_view>

#include "engine/context.h"
#include "engine/reflect.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace engine {

class Object;
class Transform;
class Scene;
class Engine;
class Collider;

class Component : public Packed {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* get() const;

    // Starts a routine owned by this component's object: it runs at once up to its
    // first wait, then resumes from the frame loop; it dies with the object.
    void startRoutine(Routine routine);

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }

    detail::Life* lifeToken() const { return life_; }
    bool started() const { return started_; }

protected:
    virtual void onCreate() {}
    virtual void onStart() {}
    // Only reached for a type with no frame step of its own; the frame pass then leaves
    // this component out from the next frame on.
    virtual void onFrame() { noFrameStep_ = true; }
    virtual void onTriggerEnter(Collider&) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class Object;
    friend class Scene;
    friend class Engine;
    friend class PhysicsWorld;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool noFrameStep_ = false;
    bool inFrameList_ = false;  // has a slot in its scene's list of frame steps
    std::uint32_t order_ = 0;   // index among its object's components
    detail::Life* life_;
    // The first frame whose start pass may start it: a component made during a frame
    // (input, UI events, physics callbacks, frame steps, routines) waits for the next.
    std::uint64_t startFrame_ = 0;
};

}  // namespace engine

#include "engine/object.h"

namespace engine {
template <class T>
T* Component::get() const {
    return object_->get<T>();
}
inline Transform& Component::transform() const { return object_->transform(); }
inline Scene& Component::scene() const { return object_->scene(); }
inline Engine& Component::engine() const { return object_->engine(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
}  // namespace engine
