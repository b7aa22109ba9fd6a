// SPDX-License-Identifier: MIT
#include "menu/share_screenshot.h"

#include <filesystem>

#include "engine/engine.h"
#include "engine/file_io.h"
#include "engine/image_io.h"
#include "engine/texts.h"

namespace menu {

namespace {
// Steps to wait for the drawn picture: one drawn frame holds at most this many.
constexpr int kMaxStepsToWait = 16;

}  // namespace

SharePictureWait::SharePictureWait(engine::Engine& engine)
    : engine_(engine), before_(engine.platform().picturesServed()) {
    // before_ was read in the initialiser list, ahead of this request, so the picture served for
    // it shows up as a changed count.
    engine.platform().requestPicture();
}

bool SharePictureWait::pictureIn() {
    ++ends_;
    return engine_.platform().picturesServed() != before_ || ends_ >= kMaxStepsToWait;
}

void SaveAndShare(engine::Engine& engine, const std::string& storeLink) {
    engine::Platform& platform = engine.platform();
    engine::ShareMessage message;
    message.subject = kShareSubject;
    message.text = kShareText;
    message.url = storeLink;

    const int w = platform.screenWidth(), h = platform.screenHeight();
    engine::Image picture;
    std::vector<std::uint8_t> png;
    if (platform.capture(picture) && picture.width == w && picture.height == h) png = engine::encodePng(picture, false);
    picture = {};
    if (png.empty()) {
        engine.log().warning("share: the screen could not be captured");
        message.problem = std::string(engine::tr(engine::Tx::ShareNoCapture));
    } else if (engine.cacheDir().empty()) {
        engine.log().warning("share: no cache folder is known (no HOME or XDG_CACHE_HOME); the picture is not saved");
        message.problem = std::string(engine::tr(engine::Tx::ShareNotSaved));
    } else {
        const std::filesystem::path path = std::filesystem::path(engine.cacheDir()) / kSharedImageName;
        std::string error = engine::writeFileReplacing(path, png);
        if (error.empty()) {
            message.file = path.string();
        } else {
            engine.log().warning("share: " + error);
            message.problem = std::string(engine::tr(engine::Tx::ShareNotSaved));
        }
    }
    engine.shareSheet().share(message);
}

namespace {
// Deliberately a lambda, not a function: clang 14 cannot write the debug information
// of a coroutine that is a plain function when it also instruments for the fuzzer
// ("Cannot represent a difference across sections"); one with an object is fine, and
// this one's object lives as long as the program.
constexpr auto kTakeScreenshotAndShare = [](engine::Engine& engine, std::string storeLink) -> engine::Routine {
    SharePictureWait wait(engine);
    do co_await engine::endOfFrame();
    while (!wait.pictureIn());
    SaveAndShare(engine, storeLink);
};
}  // namespace

void ShareScreen(engine::Component& owner, const std::string& storeLink) {
    owner.startRoutine(kTakeScreenshotAndShare(owner.engine(), storeLink));
}

}  // namespace menu
