// SPDX-License-Identifier: MIT
#pragma once
// Named resources (sprites, clips, animation controllers, templates) registered at
// start-up and loaded by name. Each kind has its own names (the "fumaca" animation and
// the "fumaca" tower template are two resources); a missing name gives an empty result.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace engine {

class Resources {
public:
    // Resources are shared and never changed once registered, so they are handed out const.
    template <class T>
    void add(std::string name, std::shared_ptr<T> resource) {
        kind<T>()[std::move(name)] = std::shared_ptr<const void>(std::move(resource));
    }
    template <class T>
    std::shared_ptr<const std::remove_const_t<T>> load(std::string_view name) const {
        auto k = kinds_.find(std::type_index(typeid(T)));
        if (k == kinds_.end()) return nullptr;
        auto it = k->second.find(name);
        if (it == k->second.end()) return nullptr;
        return std::static_pointer_cast<const std::remove_const_t<T>>(it->second);
    }
    // Whether any kind of resource has the name.
    bool contains(std::string_view name) const {
        for (auto& [type, names] : kinds_)
            if (names.find(name) != names.end()) return true;
        return false;
    }
    void clear() { kinds_.clear(); }

private:
    using Names = std::map<std::string, std::shared_ptr<const void>, std::less<>>;
    template <class T>
    Names& kind() {
        return kinds_[std::type_index(typeid(T))];
    }
    std::map<std::type_index, Names> kinds_;
};

}  // namespace engine
