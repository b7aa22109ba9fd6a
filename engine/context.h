// SPDX-License-Identifier: MIT
#pragma once
// What the game declares once and every engine keeps a copy of its own: the component
// a static `instance` names, the listeners of a static event, a cache of the content.
// The declaration is a handle without state (`static constexpr engine::Instance<
// GameManager> instance{};`), the value lives in an engine's Context, made there on
// first use and destroyed with the engine. So two engines in one process, side by side
// or one per thread, share nothing through these names: each runs its own match.
//
// A handle asked without an engine at hand answers for the running engine (see
// Engine::running()): the one whose frame, scene load or destruction is under way on
// this thread, else the newest engine made on this thread that is still alive (the one
// engine of a program, a tool or a test).

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ref.h"

namespace engine {

class Engine;
class Component;

class Context {
public:
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The value `key` names here, value-initialised on first use. The key is the
    // address of the static handle that declares it, so each declaration has its own.
    template <class T>
    T& slot(const void* key) {
        for (Slot& s : slots_)
            if (s.key == key) return *static_cast<T*>(s.value);
        T* made = new T();
        slots_.push_back({key, made, [](void* p) { delete static_cast<T*>(p); }});
        return *made;
    }

    // Every value goes, newest first (a later one may refer to an earlier one).
    void clear();

private:
    struct Slot {
        const void* key;
        void* value;
        void (*destroy)(void*);
    };
    std::vector<Slot> slots_;
};

// Kept out of line so that a handle needs no more than this header.
Context& contextOf(Engine& engine);
Engine* runningEngine();
Engine& engineOf(const Component& component);

// A value of type T in every engine, declared once: `static constexpr
// engine::PerEngine<Cache> cache{};`, then `cache.in(engine)`.
template <class T>
class PerEngine {
public:
    constexpr PerEngine() = default;
    PerEngine(const PerEngine&) = delete;
    PerEngine& operator=(const PerEngine&) = delete;

    T& in(Engine& engine) const { return contextOf(engine).template slot<T>(this); }
    // The running engine's; nullptr when no engine is running on this thread.
    T* running() const {
        Engine* e = runningEngine();
        return e ? &in(*e) : nullptr;
    }
};

// The one component of a kind an engine has (the match's GameManager, the kept
// AudioManager...), reached as the game's design spells it: `GameManager::instance->
// money`. Reads answer for the running engine; an assignment sets the instance of the
// engine the component belongs to. A destroyed instance reads as none.
template <class T>
class Instance {
public:
    constexpr Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Ref<T>& in(Engine& engine) const { return contextOf(engine).template slot<Ref<T>>(this); }

    T* get() const {
        Engine* e = runningEngine();
        return e ? in(*e).get() : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    const Instance& operator=(T* target) const {
        if (target) {
            in(engineOf(*target)) = target;
        } else if (Engine* e = runningEngine()) {
            in(*e) = nullptr;
        }
        return *this;
    }
    const Instance& operator=(std::nullptr_t) const { return *this = static_cast<T*>(nullptr); }

    friend bool operator==(const Instance& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Instance& a, const T* b) { return a.get() == b; }
};

}  // namespace engine
