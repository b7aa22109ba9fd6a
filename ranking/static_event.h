// SPDX-License-Identifier: MIT
#pragma once
// The static events of the hosted leaderboard's components. Handlers are added and
// removed like delegates: the same handler may be added more than once (each add is
// one more call per raise), and a remove takes away the last add of that handler. A
// raise calls the handlers that were there when it began, even those removed by an
// earlier one meanwhile; a handler whose owner is gone is skipped and dropped.
//
// Static in name only: each engine has its own handlers (engine/context.h). Adding,
// removing and counting go to the engine of the owner; a raise and the questions
// without an owner go to the running engine, the one whose frame raised it.

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"

namespace ranking {

template <class... Args>
class EventHandlers {
public:
    // `handler` names the handler (one per member function of the owner) so it can be
    // removed again.
    void add(engine::Component& owner, int handler, std::function<void(Args...)> fn) {
        entries_.push_back(std::make_shared<Entry>(Entry{engine::Ref<engine::Component>(owner), handler, std::move(fn)}));
    }
    void remove(const engine::Component& owner, int handler) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if ((*it)->owner.get() == &owner && (*it)->handler == handler) {
                entries_.erase(std::next(it).base());
                return;
            }
    }
    // Every add of any handler of that owner.
    void removeAll(const engine::Component& owner) {
        std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) { return e->owner.get() == &owner; });
    }
    bool hasListeners() {
        prune();
        return !entries_.empty();
    }
    std::size_t count(const engine::Component& owner, int handler) const {
        std::size_t n = 0;
        for (auto& e : entries_) n += e->owner.get() == &owner && e->handler == handler ? 1 : 0;
        return n;
    }
    void invoke(Args... args) {
        prune();
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (auto& e : snapshot)
            if (e->owner) e->fn(args...);
    }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        engine::Ref<engine::Component> owner;
        int handler;
        std::function<void(Args...)> fn;
    };
    void prune() {
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !e->owner; });
    }
    std::vector<std::shared_ptr<Entry>> entries_;
};

// Declared `static constexpr StaticEvent<...> OnSomething{};`.
template <class... Args>
class StaticEvent {
public:
    constexpr StaticEvent() = default;
    StaticEvent(const StaticEvent&) = delete;
    StaticEvent& operator=(const StaticEvent&) = delete;

    // This engine's handlers.
    EventHandlers<Args...>& in(engine::Engine& e) const { return handlers_.in(e); }

    void add(engine::Component& owner, int handler, std::function<void(Args...)> fn) const {
        in(engine::engineOf(owner)).add(owner, handler, std::move(fn));
    }
    void remove(const engine::Component& owner, int handler) const { in(engine::engineOf(owner)).remove(owner, handler); }
    void removeAll(const engine::Component& owner) const { in(engine::engineOf(owner)).removeAll(owner); }
    std::size_t count(const engine::Component& owner, int handler) const {
        return in(engine::engineOf(owner)).count(owner, handler);
    }
    bool hasListeners() const {
        auto* h = handlers_.running();
        return h && h->hasListeners();
    }
    void invoke(Args... args) const {
        if (auto* h = handlers_.running()) h->invoke(args...);
    }
    void clear() const {
        if (auto* h = handlers_.running()) h->clear();
    }

private:
    engine::PerEngine<EventHandlers<Args...>> handlers_;
};

}  // namespace ranking
