// SPDX-License-Identifier: MIT
#pragma once
// Scene objects and their components.
//
// An Object has a name, a tag, an active flag, a parent and ordered children, a
// transform, and owns its components. Objects live in a Scene and are never deleted
// directly: Scene::destroy queues them, and they go at the end of the frame, so a
// dying object is still found by name, tag and physics until then.

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/packed.h"
#include "engine/ref.h"

namespace engine {

class Component;
class Object;
class Scene;
class Engine;

class RigidBody;
class Collider;

struct TypeInfo;

namespace detail {
// One component of an object, with its type kept beside it: a lookup reads the list
// alone and touches only the component it returns.
struct ComponentSlot {
    std::unique_ptr<Component> owned;
    const TypeInfo* type = nullptr;
    Component* get() const { return owned.get(); }
    Component* operator->() const { return owned.get(); }
    Component& operator*() const { return *owned; }
};

// What the physics world keeps about one object: its body and its colliders.
struct PhysicsNode {
    RigidBody* body = nullptr;
    PackedVector<Collider*> colliders;
};
// `c` as a T, or nullptr: what dynamic_cast<T*>(c) gives, found faster for component
// types with their own description (see the end of this file).
template <class T>
T* componentAs(Component* c, const TypeInfo* type = nullptr);
}  // namespace detail

// Interned tag: compared as an integer, never as a string per frame.
class Tag {
public:
    Tag() = default;
    static Tag of(std::string_view name);
    const std::string& name() const;
    std::uint32_t id() const { return id_; }
    friend bool operator==(Tag a, Tag b) = default;

private:
    explicit Tag(std::uint32_t id) : id_(id) {}
    std::uint32_t id_ = 0;  // 0 is "Untagged"
};

// Position, rotation and scale relative to the parent. World values are derived on
// demand by walking up the parents, so re-parenting or moving a parent never leaves
// a stale child behind.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat r);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    // Product of the scales up the hierarchy (exact while no parent is rotated and
    // non-uniformly scaled at once, which the game never does).
    Vec3 lossyScale() const;

    // Turns about the object's own axes: the new rotation is applied after the
    // current one, so repeated small turns compose like a spinning body.
    void rotate(Vec3 eulerDegrees);

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;

    // Bumped on every change here or in a parent; physics uses it to skip syncing
    // bodies that did not move.
    std::uint64_t version() const;

private:
    friend class Object;
    friend class PhysicsWorld;  // a body moving its own object (RigidBody::moveTo)
    Object& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    std::uint64_t version_ = 0;
    void touch();
};

class Object : public Packed {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Tag tag() const { return tag_; }
    void setTag(Tag tag);
    void setTag(std::string_view tag) { setTag(Tag::of(tag)); }
    bool hasTag(Tag tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shown again every frame by some (an enemy's class figure): the no-change case
    // costs one test where it is called.
    void setActive(bool active) {
        if (activeSelf_ != active) changeActive(active);
    }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    Object* parent() const { return parent_; }
    // Keeps the world position, rotation and scale when `keepWorld` is true.
    void setParent(Object* parent, bool keepWorld = true);
    using ChildList = PackedVector<Object*>;
    using ComponentList = PackedVector<detail::ComponentSlot>;
    const ChildList& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Object* child(int index) const {
        if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
        return children_[static_cast<std::size_t>(index)];
    }
    // Direct child by name; "a/b" walks down by names.
    Object* findChild(std::string_view path) const;
    int siblingIndex() const;

    Scene& scene() const { return scene_; }
    Engine& engine() const { return engine_; }

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get(), c.type)) return t;
        return nullptr;
    }
    template <class T>
    T* getInChildren(bool includeInactive = false) const;
    template <class T>
    T* getInParent() const;
    // This object and every descendant in hierarchy order (depth first, parents before
    // children, siblings in order); inactive objects skipped unless asked for.
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const;
    const ComponentList& components() const { return components_; }
    Component* componentByTypeName(std::string_view typeName) const;

    // Survives scene loads (only meaningful on a root object).
    void keepAcrossLoads() { kept_ = true; }
    bool keptAcrossLoads() const;

    bool destroyRequested() const { return destroyRequested_; }
    bool alive() const { return life_->alive; }
    detail::Life* lifeToken() const { return life_; }
    std::uint64_t serial() const { return serial_; }

    // Every object under this one in hierarchy order, this one first.
    void collectHierarchy(std::vector<Object*>& out, bool includeInactive) const;

private:
    friend class Scene;
    friend class Transform;
    friend class PhysicsWorld;
    void attach(std::unique_ptr<Component> component);
    void changeActive(bool active);
    void refreshActive(bool parentActive);
    void touchTransforms();
    void markPhysicsMoved();

    // What frame steps, moves and the physics sync read comes first, so they touch
    // few cache lines; the name and bookkeeping come last.
    Scene& scene_;
    Engine& engine_;  // the scene's, kept here: every frame step asks for it
    Tag tag_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool kept_ = false;
    bool destroyRequested_ = false;
    bool doomed_ = false;         // picked for removal in the current destruction pass
    bool physicsQueued_ = false;  // waiting in the world's list of moved objects...
    std::uint32_t physicsQueueSlot_ = 0;  // ...at this place, so a dying one leaves it at once
    // Kept by PhysicsWorld: bodies and colliders on this object, and on it or below
    // it, so moving an object with nothing physical below costs one test.
    std::uint32_t physicsHere_ = 0;
    std::uint32_t physicsBelow_ = 0;
    Transform transform_;
    Object* parent_ = nullptr;
    ChildList children_;
    // Points at physicsEntry_ while PhysicsWorld holds bodies or colliders of this
    // object, so a move finds them without a lookup. Declared before the components: a
    // collider freed with them still clears it.
    detail::PhysicsNode* physicsNode_ = nullptr;
    detail::PhysicsNode physicsEntry_;
    ComponentList components_;
    std::string name_;
    detail::Life* life_;
    std::uint64_t serial_ = 0;
};

// Every move of every enemy passes here; only one with something physical below goes on.
inline void Object::touchTransforms() {
    ++transform_.version_;
    if (physicsBelow_) markPhysicsMoved();
}

inline void Transform::touch() { owner_.touchTransforms(); }

// In the header: a root's world values are its own, and most asks are for roots.
inline Vec3 Transform::position() const {
    const Object* p = owner_.parent();
    return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

inline void Transform::setPosition(Vec3 world) {
    const Object* p = owner_.parent();
    setLocalPosition(p ? p->transform().inverseTransformPoint(world) : world);
}

inline Quat Transform::rotation() const {
    const Object* p = owner_.parent();
    return p ? p->transform().rotation() * localRotation_ : localRotation_;
}

}  // namespace engine

#include "engine/component.h"

namespace engine {

namespace detail {
// A type that names itself in ZB_COMPONENT (not one that only inherits the macro).
template <class T>
concept OwnDescription = requires { typename T::DescribedType; } && std::is_same_v<typename T::DescribedType, T>;

// Lookups run per enemy per frame. dynamic_cast compares type names as strings once
// its pointer test fails, so a described type is found by walking the chain of
// described bases instead: every ZB_DESCRIBE names its real base, which debug builds
// check against dynamic_cast on every lookup.
template <class T>
T* componentAs(Component* c, const TypeInfo* type) {
    if constexpr (OwnDescription<T>) {
        // Kept here: staticType() is a call into the type's own file on every lookup.
        static const TypeInfo* const wanted = &T::staticType();
        const TypeInfo* own = type ? type : &c->type();
        T* found = nullptr;
        if constexpr (std::is_final_v<T>) {
            // Nothing derives from it: its own description, or not one.
            if (own == wanted) found = static_cast<T*>(c);
        } else {
            for (const TypeInfo* i = own; i; i = i->base)
                if (i == wanted) {
                    found = static_cast<T*>(c);
                    break;
                }
        }
        assert(found == dynamic_cast<T*>(c));
        return found;
    } else {
        return dynamic_cast<T*>(c);
    }
}

template <class T>
Ref<T> refFromObject(const Ref<Object>& o) {
    if constexpr (std::is_same_v<T, Object>) return o;
    else return Ref<T>(o ? o->template get<T>() : nullptr);
}
}  // namespace detail

template <class T>
T* Object::getInChildren(bool includeInactive) const {
    std::vector<Object*> all;
    collectHierarchy(all, includeInactive);
    for (Object* o : all)
        if (T* t = o->get<T>()) return t;
    return nullptr;
}

template <class T>
T* Object::getInParent() const {
    for (const Object* o = this; o; o = o->parent_)
        if (T* t = o->get<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::getAllInChildren(bool includeInactive) const {
    std::vector<Object*> all;
    collectHierarchy(all, includeInactive);
    std::vector<T*> out;
    for (Object* o : all)
        for (auto& c : o->components_)
            if (auto* t = detail::componentAs<T>(c.get(), c.type)) out.push_back(t);
    return out;
}

}  // namespace engine
