#pragma once
// The static events of the hosted leaderboard's components. Handlers are added and
// removed like delegates: the same handler may be added more than once (each add is
// one more call per raise), and a remove takes away the last add of that handler. A
// raise calls the handlers that were there when it began, even those removed by an
// earlier one meanwhile; a handler whose owner is gone is skipped and dropped.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"

namespace ranking {

template <class... Args>
class StaticEvent {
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

}  // namespace ranking
