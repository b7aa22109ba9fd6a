#pragma once
// Sharing the screen, as the menu's and the battle's share controls do it: at the end
// of the frame (whatever the time scale, so a paused or finished match shares too)
// the drawn picture, interface included, is saved as a 24-bit RGB PNG named
// "shared img.png" in the cache folder, replacing the last one, and the share sheet
// gets it with the subject, the invitation and the store link.
//
// A picture that cannot be saved costs one warning line; the sheet still opens, with
// a short line for the player and no file. A half-written file never takes the name.

#include <string>

#include "engine/routine.h"

namespace engine {
class Engine;
}

namespace menu {

inline constexpr const char* kSharedImageName = "shared img.png";
inline constexpr const char* kShareSubject = "Subject goes here";
inline constexpr const char* kShareText = "JÁ VIU ZAMBOREL?";

// The routine behind ShareSSGM; started on the sharing component, it lives as long
// as that component's object.
engine::Routine TakeScreenshotAndShare(engine::Engine& engine, std::string storeLink);

}  // namespace menu
