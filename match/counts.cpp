// SPDX-License-Identifier: MIT
#include "match/counts.h"

#include "engine/engine.h"

namespace match {

namespace {
engine::Counters& countersOf(engine::Engine& e) {
    engine::Counters& c = e.counters();
    if (!c.named()) c.setNames({kCountNames.begin(), kCountNames.end()});
    return c;
}
}  // namespace

void count(engine::Engine& engine, Count c, int amount) { countersOf(engine).add(static_cast<int>(c), amount); }

int counted(engine::Engine& engine, Count c) { return countersOf(engine).get(static_cast<int>(c)); }

}  // namespace match
