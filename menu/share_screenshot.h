// SPDX-License-Identifier: MIT
#pragma once
// Sharing the screen, as the menu's and the battle's share controls do it: at the end
// of the frame (whatever the time scale, so a paused or finished match shares too)
// the drawn picture, interface included, is saved as a 24-bit RGB PNG named
// "shared img.png" in the cache folder, replacing the last one, and the share sheet
// gets it with the subject, the invitation and the store link.
//
// A picture that cannot be saved costs one warning line; the sheet still opens, with
// a short line for the player and no file. A half-written file never takes the name.

#include <cstdint>
#include <string>

#include "engine/routine.h"

namespace engine {
class Component;
class Engine;
}

namespace menu {

inline constexpr const char* kSharedImageName = "shared img.png";
inline constexpr const char* kShareSubject = "Subject goes here";
inline constexpr const char* kShareText = "JÁ VIU ZAMBOREL?";

// The wait at the start of a share. Made before the first end of frame, it asks for
// the next drawn picture; pictureIn() after each end of frame says whether that
// picture has been drawn (at fast-forward only the last step of a drawn frame draws),
// or whether the longest a drawn frame can take has passed.
class SharePictureWait {
public:
    explicit SharePictureWait(engine::Engine& engine);
    bool pictureIn();

private:
    engine::Engine& engine_;
    std::uint64_t before_;
    int ends_ = 0;
};

// The rest of a share, once the picture is in: saves it and opens the share sheet.
void SaveAndShare(engine::Engine& engine, const std::string& storeLink);

// A share as the share controls (the menu's and a battle's) start it: a routine of the
// component's own object, so it ends with it, that waits for the picture
// (SharePictureWait) and then saves and shares it.
void ShareScreen(engine::Component& owner, const std::string& storeLink);

}  // namespace menu
