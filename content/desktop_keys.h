// SPDX-License-Identifier: MIT
#pragma once
// Keyboard habits of the desktop (desktop_keys.cpp says which keys do what).

namespace engine {
class Object;
}
namespace battle {
class GameManager;
class Rounds;
}  // namespace battle
namespace menu {
class MenuManager;
}

namespace content {

void addBattleKeys(engine::Object& on, battle::GameManager& gm, battle::Rounds& rounds);
void addMenuKeys(engine::Object& on, menu::MenuManager& manager, engine::Object& resetPanel,
                 engine::Object& volumePanel);

}  // namespace content
