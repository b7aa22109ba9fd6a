// SPDX-License-Identifier: MIT
#pragma once
// The content every test engine is installed with: the game's data and its art, read
// and made once per test program and handed to each engine it starts (both are
// read-only once made, so engines may share them). Options of a test's own go on top.

#include <memory>

#include "content/assets.h"
#include "content/content.h"

namespace zbtest {

inline content::ContentOptions sharedContent() {
    static const std::shared_ptr<const content::Art> art = content::makeArt();
    static const std::shared_ptr<const content::GameData> data = content::loadGameData();
    content::ContentOptions o;
    o.art = art;
    o.data = data;
    return o;
}

}  // namespace zbtest
