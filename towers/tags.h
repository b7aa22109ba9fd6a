// SPDX-License-Identifier: MIT
#pragma once
// The scene tags the towers test against, interned once.

#include "engine/object.h"

namespace towers {

inline engine::Tag EnemyTag() {
    static const engine::Tag tag = engine::Tag::of("Enemy");
    return tag;
}

inline engine::Tag CanonTag() {
    static const engine::Tag tag = engine::Tag::of("Canon");
    return tag;
}

}  // namespace towers
