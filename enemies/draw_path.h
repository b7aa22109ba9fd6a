// SPDX-License-Identifier: MIT
#pragma once
// A route drawn into the battle scene: its nodes in walking order. Only the nodes'
// world x and y are read. The nodes are the route object's active descendants in
// hierarchy order (the route object itself excluded); CollectNodes gathers them once
// when the route is built, and the running game then uses pathNodes as stored.

#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace enemies {

class DrawPath final : public engine::Component {
    ZB_COMPONENT(DrawPath)
public:
    std::vector<engine::Ref<engine::Object>> pathNodes;

    // The route builder's aid: refills pathNodes from the active descendants, depth
    // first, parents before children, siblings in order.
    void CollectNodes();
    int NodeCount() const { return static_cast<int>(pathNodes.size()); }
    // The lines a route overlay draws: node i to node i + 1.
    std::vector<std::pair<engine::Vec3, engine::Vec3>> GuideLines() const;

private:
    std::vector<engine::Ref<engine::Object>> nodesArray;
};

}  // namespace enemies
