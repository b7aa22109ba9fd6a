// SPDX-License-Identifier: MIT
#pragma once
// Event counters the game keeps about itself (enemies spawned, shots fired...), for
// reports, bots and tests. Counting is all they do: nothing reads them back to decide
// how the game plays. A counter is counted by its index, never looked up by name per
// shot or kill: the game names its counters once, in one table (match/counts.h), and
// the names serve the readers (the report, scripts, tests).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

class Counters {
public:
    // The counters' names, in the order of their indices. Names given again replace
    // the old ones; the counts stay.
    void setNames(std::vector<std::string> names) { names_ = std::move(names); }
    bool named() const { return !names_.empty(); }
    const std::vector<std::string>& names() const { return names_; }

    void add(int index, int amount = 1) {
        if (index < 0) return;
        const auto i = static_cast<std::size_t>(index);
        if (i >= values_.size()) values_.resize(i + 1, 0);
        // Wraps as every counter of the game does: a count never overflows into UB.
        values_[i] = wrapAdd(values_[i], amount);
    }
    int get(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < values_.size() ? values_[static_cast<std::size_t>(index)] : 0;
    }
    // By name, for readers; 0 for a name not given.
    int get(std::string_view name) const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return get(static_cast<int>(i));
        return 0;
    }
    void clear() { values_.assign(values_.size(), 0); }

private:
    std::vector<std::string> names_;
    std::vector<int> values_;
};

}  // namespace engine
