// SPDX-License-Identifier: MIT
#include "engine/object.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <map>
#include <mutex>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace engine {

// ---- Tag ----------------------------------------------------------------------

namespace {
// Process-wide, like the names themselves: a tag is the same number in every engine,
// whichever thread interned it first. A name, once in, never moves (a deque), so
// name() can hand out a reference.
struct TagTable {
    // Guards both containers, which change together: names[i] is the text of id i, and ids maps
    // that text back to i.
    std::mutex lock;
    std::deque<std::string> names{"Untagged"};
    // The transparent comparator lets of() search by string_view without building a string.
    // Seeding id 0 here matches the id of a default-constructed Tag.
    std::map<std::string, std::uint32_t, std::less<>> ids{{"Untagged", 0}};
};
TagTable& tagTable() {
    static TagTable table;
    return table;
}
}  // namespace

Tag Tag::of(std::string_view name) {
    TagTable& t = tagTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return Tag(it->second);
    // The next free index becomes the id, so it is read before the append: with only "Untagged"
    // present, the first new name gets 1.
    auto id = static_cast<std::uint32_t>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return Tag(id);
}

const std::string& Tag::name() const {
    TagTable& t = tagTable();
    // Reading needs the lock too, since an append on another thread may rearrange the deque's own
    // bookkeeping; the returned reference stays good after unlocking.
    std::lock_guard<std::mutex> guard(t.lock);
    return t.names[id_];
}

// ---- Transform ----------------------------------------------------------------

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touch();
}
void Transform::setLocalRotation(Quat r) {
    localRotation_ = r;
    touch();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    touch();
}

void Transform::setRotation(Quat world) {
    Object* p = owner_.parent();
    // World rotation is the parent's times the local one, so the parent's inverse goes on the
    // left; swapping the factors gives a different rotation.
    setLocalRotation(p ? p->transform().rotation().inverse() * world : world);
}

Vec3 Transform::lossyScale() const {
    Object* p = owner_.parent();
    return p ? p->transform().lossyScale().scaled(localScale_) : localScale_;
}

void Transform::rotate(Vec3 eulerDegrees) { setLocalRotation(localRotation_ * Quat::euler(eulerDegrees)); }

Vec3 Transform::transformPoint(Vec3 local) const {
    // Scale, then rotate, then translate: with scale 2, no rotation and position (1,0,0), the
    // point (3,0,0) becomes (7,0,0) in the parent's space.
    Vec3 p = localRotation_.rotate(local.scaled(localScale_)) + localPosition_;
    Object* parent = owner_.parent();
    return parent ? parent->transform().transformPoint(p) : p;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Object* parent = owner_.parent();
    // Undoes transformPoint in reverse, so the outermost ancestor is peeled off first and this
    // object's own translation, rotation and scale last.
    Vec3 p = parent ? parent->transform().inverseTransformPoint(world) : world;
    Vec3 d = localRotation_.inverse().rotate(p - localPosition_);
    // An axis scaled to zero has no inverse; it yields 0 instead of an infinity or NaN that would
    // spread into positions.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

std::uint64_t Transform::version() const {
    Object* p = owner_.parent();
    // A sum up the chain lets a parent's move show without visiting its children: own 3 and parent
    // 5 give 8, then 9 once the parent moves.
    return p ? version_ + p->transform().version() : version_;
}

// ---- Object -------------------------------------------------------------------

Object::Object(Scene& scene, std::string name)
    : scene_(scene), engine_(scene.engine()), transform_(*this), name_(std::move(name)), life_(new detail::Life) {}

Object::~Object() {
    // Cleared before this object lets go of the token, so a holder that outlives the object reads
    // it as dead.
    life_->alive = false;
    detail::release(life_);
}

void Object::setTag(Tag tag) {
    if (tag == tag_) return;
    Tag old = tag_;
    // Stored before the scene and physics are told, so either one reading tag() during the call
    // sees the new value.
    tag_ = tag;
    scene_.onTagChanged(*this, old, tag);
    // Colliders sort their contacts and queries by their object's tag.
    if (physicsHere_) engine().physics().tagChanged(*this);
}

// A move carries every body and collider below along.
void Object::markPhysicsMoved() {
    if (physicsHere_ && !physicsQueued_) engine().physics().objectMoved(*this);
    // Nothing physical below this object's own: its children need not be looked at.
    if (physicsBelow_ == physicsHere_) return;
    // With physicsBelow_ 3 and physicsHere_ 1, two bodies or colliders sit further down; branches
    // whose count is zero are skipped.
    for (Object* c : children_)
        if (c->physicsBelow_) c->markPhysicsMoved();
}

void Object::changeActive(bool active) {
    activeSelf_ = active;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        // Set before the callbacks run, so onEnable and onDisable already see the new state.
        activeInHierarchy_ = now;
        for (auto& c : components_) {
            if (!c->created_ || !c->enabled_) continue;
            if (now) {
                c->onEnable();
                if (!c->started_) scene_.unstarted_.push_back(c.get());
            } else {
                c->onDisable();
            }
        }
    }
    // Children follow this object's own components. One whose effective state stays the same gets
    // no callbacks, for instance a child switched off itself under a parent that turns on.
    for (Object* ch : children_) ch->refreshActive(activeInHierarchy_);
}

void Object::setParent(Object* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // World values come from the parent chain, so they must be read before the object is unlinked.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    Vec3 scale = transform_.lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    // physicsBelow_ includes this object's own share, so the whole subtree's count leaves each old
    // ancestor here and joins each new one below. This loop has to run while parent_ is still the
    // old parent.
    for (Object* p = parent_; p; p = p->parent_) p->physicsBelow_ -= physicsBelow_;
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    for (Object* p = parent_; p; p = p->parent_) p->physicsBelow_ += physicsBelow_;
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
        auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        // Divides out the new parent's scale: a world scale of 6 under a parent of 2 gives a local
        // 3.
        transform_.setLocalScale({safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)});
    }
    // Without keepWorld no setter has run, yet the world values change with the parent; this bumps
    // the version and reports the move to physics.
    touchTransforms();
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

Object* Object::findChild(std::string_view path) const {
    const Object* at = this;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        // Without a slash, substr takes the whole remainder. "a/b" looks for "a" here, then for
        // "b" among the children of "a"; the first sibling with a matching name wins.
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (Object* c : at->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves the start, and that counts as not found, as does a missing step.
    return const_cast<Object*>(at == this ? nullptr : at);
}

int Object::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

bool Object::keptAcrossLoads() const {
    for (const Object* o = this; o; o = o->parent_)
        if (o->kept_) return true;
    return false;
}

void Object::collectHierarchy(std::vector<Object*>& out, bool includeInactive) const {
    // Stopping here drops the whole subtree, which loses nothing because no descendant of an
    // inactive object is active in the hierarchy.
    if (!includeInactive && !activeInHierarchy_) return;
    out.push_back(const_cast<Object*>(this));
    for (Object* c : children_) c->collectHierarchy(out, includeInactive);
}

Component* Object::componentByTypeName(std::string_view typeName) const {
    for (auto& c : components_)
        if (c->type().isA(typeName)) return c.get();
    return nullptr;
}

void Object::attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    // Taken before the push, so it equals the component's index in the list, starting at 0.
    component->order_ = static_cast<std::uint32_t>(components_.size());
    // Bound before ownership moves into the slot; the component itself stays where it is on the
    // heap, so the reference holds.
    Component& c = *component;
    const TypeInfo* type = &c.type();
    components_.push_back({std::move(component), type});
    // Comes last, so the scene receives a component that already knows its object and can be found
    // in its list.
    scene_.registerComponent(c);
}

}  // namespace engine
