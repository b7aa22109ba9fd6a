// SPDX-License-Identifier: MIT
// F11 and Alt+Enter toggle full screen in any scene, and the choice is kept for the
// next launch.
#include <gtest/gtest.h>

#include <string>

#include "app/desktop_habits.h"
#include "engine/engine.h"
#include "tests/support/quiet_engine.h"
#include "tests/support/temp_dir.h"

namespace {

void press(engine::Engine& e, std::initializer_list<const char*> keys) {
    for (const char* k : keys) e.input().keyDown(k);
    e.frame();
    for (const char* k : keys) e.input().keyUp(k);
    e.frame();  // the hook hears a step's keys in the next one
}

TEST(FullScreenKeys, F11AndAltEnterToggleAndTheChoiceIsKept) {
    zbtest::TempFolder folder;
    engine::EngineOptions options = quiet();
    options.settingsFile = folder.file("settings.json");
    {
        engine::Engine e(options);
        app::addFullScreenKeys(e);
        EXPECT_FALSE(e.platform().fullScreen());
        press(e, {"F11"});
        EXPECT_TRUE(e.platform().fullScreen());
        press(e, {"Return"});  // Enter alone is no toggle
        press(e, {"F"});
        EXPECT_TRUE(e.platform().fullScreen());
        press(e, {"Left Alt", "Return"});
        EXPECT_FALSE(e.platform().fullScreen());
        press(e, {"Right Alt", "Return"});
        EXPECT_TRUE(e.platform().fullScreen());
        EXPECT_EQ(e.settings().getInt(app::kFullScreenKey), 1);
    }
    {
        engine::Engine e(options);  // the next launch
        app::addFullScreenKeys(e);
        EXPECT_TRUE(e.platform().fullScreen());
        press(e, {"F11"});
        EXPECT_FALSE(e.platform().fullScreen());
    }
    engine::Engine e(options);
    app::addFullScreenKeys(e);
    EXPECT_FALSE(e.platform().fullScreen());
}

}  // namespace
