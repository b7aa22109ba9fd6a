// SPDX-License-Identifier: MIT
#include "enemies/draw_path.h"

#include "engine/object.h"

namespace enemies {

// Turns the route object's descendants into a stored node list and pairs neighbours in that list
// into line segments; GuideLines reads the list as it stands and never refills it.
ZB_DESCRIBE(DrawPath, engine::Component) {
    t.field("pathNodes", &DrawPath::pathNodes)
        .property("NodeCount", &DrawPath::NodeCount)
        .op("CollectNodes", &DrawPath::CollectNodes);
}

void DrawPath::CollectNodes() {
    std::vector<engine::Object*> all;
    object().collectHierarchy(all, false);
    nodesArray.assign(all.begin(), all.end());
    pathNodes.clear();
    for (auto& n : nodesArray)
        if (n.get() != &object()) pathNodes.push_back(n);
}

std::vector<std::pair<engine::Vec3, engine::Vec3>> DrawPath::GuideLines() const {
    std::vector<std::pair<engine::Vec3, engine::Vec3>> lines;
    // Written as i + 1 because size() - 1 would wrap on an empty list; four nodes give at most
    // three lines.
    for (std::size_t i = 0; i + 1 < pathNodes.size(); ++i) {
        engine::Object* a = pathNodes[i].get();
        engine::Object* b = pathNodes[i + 1].get();
        // A missing node drops both lines touching it, leaving a gap.
        if (a && b) lines.emplace_back(a->transform().position(), b->transform().position());
    }
    return lines;
}

}  // namespace enemies
