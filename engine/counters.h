// SPDX-License-Identifier: MIT
#pragma once
// Named event counters the game keeps about itself (enemies spawned, shots fired...),
// for reports, bots and tests. Counting is all they do: nothing reads them back to
// decide how the game plays.

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Counters {
public:
    void add(std::string_view name, int amount = 1) {
        auto it = values_.find(name);
        if (it == values_.end()) it = values_.emplace(std::string(name), 0).first;
        it->second += amount;
    }
    int get(std::string_view name) const {
        auto it = values_.find(name);
        return it == values_.end() ? 0 : it->second;
    }
    void clear() { values_.clear(); }
    const std::map<std::string, int, std::less<>>& all() const { return values_; }

private:
    std::map<std::string, int, std::less<>> values_;
};

}  // namespace engine
