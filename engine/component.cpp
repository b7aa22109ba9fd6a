#include "engine/component.h"

#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {

Component::Component() : life_(new detail::Life) {}

Component::~Component() {
    life_->alive = false;
    detail::release(life_);
}

const TypeInfo& Component::staticType() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Component";
        i.fields.push_back({"enabled", ValueKind::Bool, true,
                            [](const Component& c) -> Value { return c.enabled(); },
                            [](Component& c, const Value& v) { c.setEnabled(std::get<bool>(v)); }});
        return i;
    }();
    return info;
}

Engine& Component::engine() const { return object_->engine(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!created_ || !object_->activeInHierarchy()) return;
    if (enabled) {
        onEnable();
        if (!started_) scene().unstarted_.push_back(this);
    } else {
        onDisable();
    }
}

void Component::startRoutine(Routine routine) {
    Engine& e = engine();
    scene().routines().start(*this, std::move(routine), e.time().time, e.time().frameCount);
}

}  // namespace engine
