// SPDX-License-Identifier: MIT
#pragma once
// The objects of the running game: creation, templates, lookups, deferred
// destruction and the routine pass. One Scene lives as long as the Engine; loading a
// scene by name empties it of everything not kept across loads and builds anew.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class Engine;

// A template builds a fresh object tree: the root exists already (named after the
// template); the builder adds components, sets their fields and adds children.
struct Template {
    std::string name;
    std::function<void(Object& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class RoutineScheduler {
public:
    void start(Component& owner, Routine routine, double now, std::uint64_t frame);
    // Resumes routines whose wait (seconds or next frame) is over.
    void resumeDue(double now, std::uint64_t frame);
    void resumeEndOfFrame(double now, std::uint64_t frame);
    void killOwnedBy(const Object& object);
    void clear();
    std::size_t count() const { return entries_.size(); }

private:
    struct Entry {
        Routine::Handle handle;
        detail::Life* owner;  // the owning object's token: dead owner, dead routine
        const Object* ownerObject;
        WaitKind kind;
        double resumeAt;
        std::uint64_t frame;
    };
    void settle(Entry e, double now, std::uint64_t frame);
    void resumeWhere(const std::function<bool(const Entry&)>& due, double now, std::uint64_t frame);
    std::vector<Entry> entries_;
};

class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();

    Engine& engine() const { return engine_; }

    // A new empty object (active, at the origin). Inside a build (a scene builder or a
    // template) its components' onCreate runs when the build ends; outside, at once.
    Object& create(std::string name, Object* parent = nullptr);
    Object& instantiate(const Template& t, Vec3 position, Quat rotation = {}, Object* parent = nullptr);

    // Queues the object (and its children) for removal at the end of this frame, or
    // once `delaySeconds` of scaled time have passed. An earlier removal already
    // scheduled is never postponed by a later request.
    void destroy(Object& object, float delaySeconds = 0.0f);
    void destroy(Object* object, float delaySeconds = 0.0f) {
        if (object) destroy(*object, delaySeconds);
    }

    // Lookups. By name: active objects only, first in creation order.
    Object* find(std::string_view name) const;
    // Active objects with the tag, in creation order (indexed by tag, not a scan).
    std::vector<Object*> withTag(Tag tag) const;
    std::vector<Object*> withTag(std::string_view tag) const { return withTag(Tag::of(tag)); }
    Object* firstWithTag(Tag tag) const;
    int countWithTag(Tag tag) const;
    template <class T>
    T* findFirst() const {
        for (auto& o : objects_)
            if (o->activeInHierarchy())
                if (T* t = o->get<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findAll() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o->activeInHierarchy())
                for (auto& c : o->components())
                    if (auto* t = detail::componentAs<T>(c.get(), c.type)) out.push_back(t);
        return out;
    }
    Component* findFirstByTypeName(std::string_view typeName) const;

    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    std::size_t objectCount() const { return objects_.size(); }

    // Build batching: onCreate of components made inside runs when the outermost
    // build ends. Scene builders run inside one.
    void beginBuild();
    void endBuild();
    // On while the frame's own scene load (step 2) runs: what it makes starts in that
    // same frame. Anything else made during a frame starts in the next one.
    void setLoadingInFrame(bool on) { loadingInFrame_ = on; }

    RoutineScheduler& routines() { return routines_; }

    // Engine side of the frame.
    void runStarts();
    void runFrames();
    void flushDestroyed(double now);
    // Destroys every object not kept across loads (their onDestroy runs).
    void unloadAll(bool includeKept);

private:
    friend class Object;
    friend class Component;
    void registerComponent(Component& c);
    void onTagChanged(Object& o, Tag from, Tag to);
    void destroyNow(std::vector<Object*>& batch);
    void listFrameStep(Component& c);
    void unlistFrameStep(Component& c);

    Engine& engine_;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<std::vector<Object*>> byTag_;  // indexed by Tag::id
    int buildDepth_ = 0;
    bool loadingInFrame_ = false;
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> unstarted_;
    struct Delayed {
        Object* object;
        double due;  // scaled time of removal
    };
    std::map<std::uint64_t, Delayed> delayed_;  // by creation serial: a fixed order
    std::vector<Object*> queued_;
    RoutineScheduler routines_;
    std::uint64_t nextSerial_ = 1;
    // Every started component that may have a frame step, in the order the frame runs
    // them: by object creation, then by place on the object. Keyed so a destroyed one
    // is found without touching the others; its slot empties and the next pass drops it.
    struct FrameSlot {
        std::uint64_t serial;
        std::uint32_t order;
        Component* component;
    };
    std::vector<FrameSlot> frameList_;
    std::vector<FrameSlot> frameListNext_;  // the merge rewrites the list into this one
    // Started since the last pass; merged in by key before the next one, since a late
    // start (a child shown for the first time) belongs in the middle.
    std::vector<FrameSlot> frameStarted_;
    std::vector<FrameSlot> frameLate_;  // of those, the ones that belong before the end
    std::size_t frameListHoles_ = 0;  // slots of frameList_ emptied since it was last closed up
};

}  // namespace engine
