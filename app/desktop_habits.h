// SPDX-License-Identifier: MIT
#pragma once
// What players expect of a game on a computer, whatever the scene: F11 and Alt+Enter
// toggle full screen. The choice is kept in the settings ("FullScreen": 1 while on)
// and taken again at the next launch. Only for a window of the game's own: a page
// leaves full screen to the browser.

namespace engine {
class Engine;
}

namespace app {

inline constexpr const char* kFullScreenKey = "FullScreen";

// Applies the stored choice now and listens for the keys from the next frame on.
void addFullScreenKeys(engine::Engine& e);

}  // namespace app
