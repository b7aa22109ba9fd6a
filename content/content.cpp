#include "content/content.h"

namespace content {

void installContent(engine::Engine& engine, const ContentOptions&) {
    engine.registerScene("Menu", [](engine::Engine& e) { e.scene().create("Menu"); });
}

std::vector<std::pair<std::string, engine::Value>> reportValues(engine::Engine&) { return {}; }

}  // namespace content
