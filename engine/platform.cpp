#include "engine/platform.h"

#include "engine/engine.h"

namespace engine {

Platform::Platform() : audio_(std::make_unique<RecordingAudioDevice>()) {}
Platform::~Platform() = default;

void Platform::pollEvents(Input&) {}
void Platform::render(Engine&) {}
bool Platform::capture(Image&) { return false; }
void Platform::openUrl(std::string_view url) { openedUrls_.emplace_back(url); }

}  // namespace engine
