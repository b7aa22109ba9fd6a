// SPDX-License-Identifier: MIT
#include "app/desktop_habits.h"

#include "engine/engine.h"

namespace app {

void addFullScreenKeys(engine::Engine& e) {
    if (e.settings().getInt(kFullScreenKey) == 1) e.platform().setFullScreen(true);
    // Input hooks run before the step takes in what was fed, so this reads the keys of
    // the step before: each press is seen once, a frame late, which no one can tell.
    e.addInputHook([](engine::Engine& en) {
        const engine::Input& in = en.input();
        if (!in.keyWentDown("F11") && !in.keyWentDown("Alt+Return")) return;
        engine::Platform& platform = en.platform();
        platform.setFullScreen(!platform.fullScreen());
        // Stored as it turned out: a window manager that refuses keeps the window.
        en.settings().setInt(kFullScreenKey, platform.fullScreen() ? 1 : 0);
    });
}

}  // namespace app
