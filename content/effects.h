// SPDX-License-Identifier: MIT
#pragma once
// Effect objects that live as children of units: shown by the game, they play their
// animation from the start each time and hide themselves when it is over, so the
// same child can be shown again by the next blast.

#include "engine/component.h"

namespace content {

class OneShotEffect final : public engine::Component {
    ZB_COMPONENT(OneShotEffect)
private:
    void onEnable() override;
    void onFrame() override;
};

}  // namespace content
