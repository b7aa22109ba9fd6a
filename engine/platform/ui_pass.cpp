#include "engine/platform/renderer.h"

namespace engine::platform {

void Renderer::drawUi(Engine&) {}

}  // namespace engine::platform
