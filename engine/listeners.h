// SPDX-License-Identifier: MIT
#pragma once
// A list of callbacks, each owned by a component (or by nobody), for engine events
// and widget events alike.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"

namespace engine {

// Callbacks owned by components. A listener whose owner is gone (its Ref went none)
// is skipped and dropped, never called. Listeners added while the list runs first
// hear the next call; removed ones are not called again, even later in that call.
// The dead are also dropped as new ones come, not only when the list runs: a button
// that is never pressed (selling a tower) hears from every tower a match makes, and
// each dead entry would keep its owner's life token, and the memory around it, forever.
template <class... Args>
class Listeners {
public:
    int add(Ref<Component> owner, std::function<void(Args...)> fn) {
        auto e = std::make_shared<Entry>();
        e->id = nextId_++;
        e->owned = owner != nullptr;
        e->owner = std::move(owner);
        e->fn = std::move(fn);
        // Swept when the list has doubled since the last sweep: each add pays for
        // a constant share of it, and the list stays within twice the living.
        if (entries_.size() >= 2 * sweptSize_ + 8) {
            compact();
            sweptSize_ = entries_.size();
        }
        entries_.push_back(std::move(e));
        return entries_.back()->id;
    }
    void remove(int id) {
        for (auto& e : entries_)
            if (e->id == id) e->removed = true;
        compact();
    }
    void clear() {
        for (auto& e : entries_) e->removed = true;
        compact();
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (auto& e : entries_) n += live(*e) ? 1 : 0;
        return n;
    }
    void invoke(Args... args) {
        ++depth_;
        const std::size_t count = entries_.size();  // later additions wait for the next call
        for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
            std::shared_ptr<Entry> e = entries_[i];  // keeps the closure alive if removed inside
            if (!live(*e)) continue;
            e->fn(args...);
        }
        --depth_;
        compact();
    }

private:
    struct Entry {
        int id = 0;
        bool owned = false;
        bool removed = false;
        Ref<Component> owner;
        std::function<void(Args...)> fn;
    };
    static bool live(const Entry& e) { return !e.removed && (!e.owned || e.owner); }
    void compact() {
        if (depth_ > 0) return;  // indices must stay put while a call runs
        std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return !live(*e); });
    }
    std::vector<std::shared_ptr<Entry>> entries_;
    std::size_t sweptSize_ = 0;  // entries left by the last sweep on adding
    int nextId_ = 1;
    int depth_ = 0;
};

}  // namespace engine
