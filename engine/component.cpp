// SPDX-License-Identifier: MIT
#include "engine/component.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/sprite.h"

namespace engine {

// Manages a component's life token and its enabled state, and turns described resource fields into
// names and back. Construction makes the Life, and destruction marks it dead before releasing it.
// A change of the enabled state reaches the callbacks only once the component is created and its
// object is active. In the name helpers an empty name stands for no resource, and a failed lookup
// puts its message in the caller's error string.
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
                            [](Component& c, const Value& v) {
                                c.setEnabled(std::get<bool>(v));
                                return std::string();
                            }});
        return i;
    }();
    return info;
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Set before the callbacks run, so they see the new state and a repeated call from inside one
    // returns at once.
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

// Resource names of described fields (reflect.h).
namespace detail {

std::string nameOf(const Sprite* s) { return s ? s->name : std::string(); }
std::string nameOf(const AudioClip* a) { return a ? a->name : std::string(); }
std::string nameOf(const Template& t) { return t ? t.name : std::string(); }
std::string nameOfObject(const Object* o) { return o ? o->name() : "none"; }

namespace {
template <class T>
std::shared_ptr<const T> named(const Component& c, const std::string& name, const char* what, std::string& error) {
    // An empty name leaves error untouched, so a null result alone does not mean failure.
    if (name.empty()) return nullptr;
    auto found = c.engine().resources().load<T>(name);
    if (!found) error = std::string("no ") + what + " named '" + name + "'";
    return found;
}
}  // namespace

std::shared_ptr<const Sprite> spriteNamed(const Component& c, const std::string& name, std::string& error) {
    return named<Sprite>(c, name, "picture", error);
}
std::shared_ptr<const AudioClip> clipNamed(const Component& c, const std::string& name, std::string& error) {
    return named<AudioClip>(c, name, "sound", error);
}
std::shared_ptr<const Template> templateNamed(const Component& c, const std::string& name, std::string& error) {
    // Unlike pictures and sounds, an empty template name gives a non-null pointer, to one shared
    // empty Template.
    static const auto none = std::make_shared<const Template>();
    if (name.empty()) return none;
    return named<Template>(c, name, "template", error);
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        // Writing "none" keeps out non-empty after the first name, so the separators stay right
        // even when that name is empty.
        out += n.empty() ? "none" : n;
    }
    return out;
}

// Undoes joinNames for names without commas or outer blanks: "a, none, b" gives "a", "" and "b".
// Blank text gives no names, but "a," gives "a" and an empty one.
std::vector<std::string> splitNames(const std::string& text) {
    std::vector<std::string> out;
    if (text.find_first_not_of(" \t") == std::string::npos) return out;
    std::size_t at = 0;
    for (;;) {
        std::size_t comma = std::min(text.find(',', at), text.size());
        std::string part = text.substr(at, comma - at);
        const auto first = part.find_first_not_of(" \t");
        if (first == std::string::npos) part.clear();
        else part = part.substr(first, part.find_last_not_of(" \t") - first + 1);
        out.push_back(part == "none" ? std::string() : part);
        if (comma == text.size()) return out;
        at = comma + 1;
    }
}
}  // namespace detail

}  // namespace engine
