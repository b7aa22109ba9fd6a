#pragma once
// Named resources (sprites, clips, animation controllers) registered at start-up and
// loaded by name. A missing name or a resource of another kind gives an empty result.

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
        entries_[std::move(name)] = {std::type_index(typeid(T)), std::shared_ptr<const void>(std::move(resource))};
    }
    template <class T>
    std::shared_ptr<const std::remove_const_t<T>> load(std::string_view name) const {
        auto it = entries_.find(name);
        if (it == entries_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<const std::remove_const_t<T>>(it->second.resource);
    }
    bool contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<const void> resource;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace engine
