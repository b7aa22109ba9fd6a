// SPDX-License-Identifier: MIT
#include "engine/scene.h"

#include <algorithm>
#include <cassert>

#include "engine/engine.h"

namespace engine {

// ---- Routines -----------------------------------------------------------------

void RoutineScheduler::start(Component& owner, Routine routine, double now, std::uint64_t frame) {
    Routine::Handle h = routine.release();
    if (!h) return;
    Object& o = owner.object();
    detail::Life* life = o.lifeToken();
    detail::retain(life);
    settle({h, life, &o, WaitKind::None, 0.0, frame}, now, frame);
}

// Runs the routine up to its next wait and files it under that wait, or frees it.
void RoutineScheduler::settle(Entry e, double now, std::uint64_t frame) {
    e.handle.resume();
    if (e.handle.done()) {
        e.handle.destroy();
        detail::release(e.owner);
        return;
    }
    auto& p = e.handle.promise();
    e.kind = p.wait;
    e.resumeAt = now + static_cast<double>(p.seconds);
    e.frame = frame;
    entries_.push_back(e);
}

void RoutineScheduler::resumeWhere(const std::function<bool(const Entry&)>& due, double now, std::uint64_t frame) {
    // Only routines waiting when the pass began; ones started or re-filed during the
    // pass wait for the next one.
    std::vector<Entry> ready;
    std::vector<Entry> keep;
    for (auto& e : entries_) (due(e) ? ready : keep).push_back(e);
    entries_.swap(keep);
    for (auto& e : ready) {
        if (!e.owner->alive) {
            e.handle.destroy();
            detail::release(e.owner);
            continue;
        }
        settle(e, now, frame);
    }
}

void RoutineScheduler::resumeDue(double now, std::uint64_t frame) {
    // A small tolerance absorbs the rounding of summed 1/60 s steps, so wait(1)
    // resumes after exactly 60 frames at time scale 1.
    resumeWhere(
        [&](const Entry& e) {
            if (e.frame >= frame) return false;
            if (e.kind == WaitKind::NextFrame) return true;
            return e.kind == WaitKind::Seconds && now + 1e-7 >= e.resumeAt;
        },
        now, frame);
}

void RoutineScheduler::resumeEndOfFrame(double now, std::uint64_t frame) {
    resumeWhere([&](const Entry& e) { return e.kind == WaitKind::EndOfFrame && e.frame <= frame; }, now, frame);
}

void RoutineScheduler::killOwnedBy(const Object& object) {
    auto it = std::remove_if(entries_.begin(), entries_.end(), [&](Entry& e) {
        if (e.ownerObject != &object) return false;
        e.handle.destroy();
        detail::release(e.owner);
        return true;
    });
    entries_.erase(it, entries_.end());
}

void RoutineScheduler::clear() {
    for (auto& e : entries_) {
        e.handle.destroy();
        detail::release(e.owner);
    }
    entries_.clear();
}

// ---- Scene --------------------------------------------------------------------

Scene::Scene(Engine& engine) : engine_(engine) {}

Scene::~Scene() { unloadAll(true); }

Object& Scene::create(std::string name, Object* parent) {
    auto owned = std::make_unique<Object>(*this, std::move(name));
    Object& o = *owned;
    o.serial_ = nextSerial_++;
    objects_.push_back(std::move(owned));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return o;
}

Object& Scene::instantiate(const Template& t, Vec3 position, Quat rotation, Object* parent) {
    beginBuild();
    Object& root = create(t.name, parent);
    if (t.build) t.build(root);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
    endBuild();
    return root;
}

void Scene::beginBuild() { ++buildDepth_; }

void Scene::endBuild() {
    assert(buildDepth_ > 0);
    if (--buildDepth_ > 0) return;
    // A copy made from outside a frame (a test, a tool) is still made in this engine.
    Engine::Running running(engine_);
    // onCreate may create further objects; they are built in their own batch.
    std::vector<Component*> batch;
    batch.swap(pendingCreate_);
    // Frame N has already counted itself, so N + 1 is the next frame's start pass
    // whether this runs inside frame N or after it.
    const std::uint64_t startFrame = engine_.time().frameCount + (loadingInFrame_ ? 0 : 1);
    for (Component* c : batch) {
        if (!c->object_->life_->alive) continue;
        c->created_ = true;
        c->startFrame_ = startFrame;
        c->onCreate();
        if (c->enabled_ && c->object_->activeInHierarchy()) {
            c->onEnable();
            unstarted_.push_back(c);
        }
    }
}

void Scene::registerComponent(Component& c) {
    pendingCreate_.push_back(&c);
    if (buildDepth_ == 0) {
        beginBuild();
        endBuild();
    }
}

void Scene::onTagChanged(Object& o, Tag from, Tag to) {
    if (from.id() != 0 && from.id() < byTag_.size()) {
        auto& v = byTag_[from.id()];
        v.erase(std::remove(v.begin(), v.end(), &o), v.end());
    }
    if (to.id() != 0) {
        if (byTag_.size() <= to.id()) byTag_.resize(to.id() + 1);
        auto& v = byTag_[to.id()];
        // Keep creation order so "the k-th enemy" is stable.
        auto at = std::upper_bound(v.begin(), v.end(), &o,
                                   [](const Object* a, const Object* b) { return a->serial_ < b->serial_; });
        v.insert(at, &o);
    }
}

Object* Scene::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy() && o->name_ == name) return o.get();
    return nullptr;
}

std::vector<Object*> Scene::withTag(Tag tag) const {
    std::vector<Object*> out;
    if (tag.id() == 0 || tag.id() >= byTag_.size()) return out;
    for (Object* o : byTag_[tag.id()])
        if (o->activeInHierarchy()) out.push_back(o);
    return out;
}

Object* Scene::firstWithTag(Tag tag) const {
    if (tag.id() == 0 || tag.id() >= byTag_.size()) return nullptr;
    for (Object* o : byTag_[tag.id()])
        if (o->activeInHierarchy()) return o;
    return nullptr;
}

int Scene::countWithTag(Tag tag) const {
    if (tag.id() == 0 || tag.id() >= byTag_.size()) return 0;
    int n = 0;
    for (Object* o : byTag_[tag.id()])
        if (o->activeInHierarchy()) ++n;
    return n;
}

Component* Scene::findFirstByTypeName(std::string_view typeName) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy())
            if (Component* c = o->componentByTypeName(typeName)) return c;
    return nullptr;
}

void Scene::destroy(Object& object, float delaySeconds) {
    if (!object.life_->alive || object.destroyRequested_) return;
    if (delaySeconds <= 0.0f) {
        object.destroyRequested_ = true;
        queued_.push_back(&object);
        delayed_.erase(object.serial_);
        return;
    }
    double due = engine_.time().time + static_cast<double>(delaySeconds);
    auto it = delayed_.find(object.serial_);
    if (it == delayed_.end()) delayed_.emplace(object.serial_, Delayed{&object, due});
    else it->second.due = std::min(it->second.due, due);
}

void Scene::runStarts() {
    // Components that become startable during this pass start next frame, and so do
    // those made earlier in this frame (a copy made by a UI event).
    const std::uint64_t frame = engine_.time().frameCount;
    std::vector<Component*> batch;
    batch.swap(unstarted_);
    for (Component* c : batch) {
        if (c->started_ || !c->object_->life_->alive) continue;
        if (!c->isActiveAndEnabled()) continue;  // filed again when it becomes active
        if (c->startFrame_ > frame) {
            unstarted_.push_back(c);
            continue;
        }
        c->started_ = true;
        if (!c->noFrameStep_) listFrameStep(*c);
        c->onStart();
    }
}

namespace {
bool frameOrder(std::uint64_t serialA, std::uint32_t orderA, std::uint64_t serialB, std::uint32_t orderB) {
    return serialA < serialB || (serialA == serialB && orderA < orderB);
}
}  // namespace

void Scene::listFrameStep(Component& c) {
    frameStarted_.push_back({c.object_->serial_, c.order_, &c});
    c.inFrameList_ = true;
}

void Scene::unlistFrameStep(Component& c) {
    c.inFrameList_ = false;
    const std::uint64_t serial = c.object_->serial_;
    auto it = std::lower_bound(frameList_.begin(), frameList_.end(), c.order_, [&](const FrameSlot& a, std::uint32_t) {
        return frameOrder(a.serial, a.order, serial, c.order_);
    });
    if (it != frameList_.end() && it->component == &c) {
        it->component = nullptr;
        ++frameListHoles_;
        return;
    }
    for (FrameSlot& slot : frameStarted_)
        if (slot.component == &c) slot.component = nullptr;
}

void Scene::runFrames() {
    // The pass walks the list itself. Nothing is inserted into it while it runs:
    // components started during the frame wait in frameStarted_ and first run in the
    // next one, and a component destroyed meanwhile (a scene load from a frame step)
    // only empties its slot, so the walk never meets a freed one.
    auto before = [](const FrameSlot& a, const FrameSlot& b) { return frameOrder(a.serial, a.order, b.serial, b.order); };
    if (!frameStarted_.empty()) {
        // Most are newer than everything listed (copies made in the last frame): they go
        // at the end, and the list is not rewritten. The others started late (a figure
        // shown for the first time, under an enemy made frames ago) and go in their
        // places: each by a search when they are few, merged in by key when many.
        const std::size_t listed = frameList_.size();
        std::vector<FrameSlot>& late = frameLate_;
        late.clear();
        for (const FrameSlot& slot : frameStarted_) {
            if (!slot.component) continue;
            if (listed == 0 || before(frameList_[listed - 1], slot)) frameList_.push_back(slot);
            else late.push_back(slot);
        }
        frameStarted_.clear();
        if (!std::is_sorted(frameList_.begin() + static_cast<std::ptrdiff_t>(listed), frameList_.end(), before))
            std::sort(frameList_.begin() + static_cast<std::ptrdiff_t>(listed), frameList_.end(), before);
        if (!std::is_sorted(late.begin(), late.end(), before)) std::sort(late.begin(), late.end(), before);
        if (late.size() <= 8) {
            for (const FrameSlot& slot : late)
                frameList_.insert(std::upper_bound(frameList_.begin(), frameList_.end(), slot, before), slot);
        } else if (!late.empty()) {
            // Only the slots are read: no component is touched until it runs.
            std::vector<FrameSlot>& next = frameListNext_;
            next.clear();
            next.reserve(frameList_.size() + late.size());
            auto fresh = late.begin();
            for (const FrameSlot& slot : frameList_) {
                for (; fresh != late.end() && before(*fresh, slot); ++fresh) next.push_back(*fresh);
                if (slot.component) next.push_back(slot);
            }
            for (; fresh != late.end(); ++fresh) next.push_back(*fresh);
            frameList_.swap(next);
            frameListHoles_ = 0;
        }
    }
    // Emptied slots are passed over by the walk; the list is closed up once they are a
    // quarter of it, not every frame something dies (a rewrite of thousands of slots).
    if (frameListHoles_ > 0 && frameListHoles_ * 4 >= frameList_.size()) {
        std::erase_if(frameList_, [](const FrameSlot& slot) { return !slot.component; });
        frameListHoles_ = 0;
    }
    for (std::size_t i = 0; i < frameList_.size(); ++i) {
        Component* c = frameList_[i].component;
        if (!c || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
        c->onFrame();
        // Still in its slot (so still alive) and found to have no frame step of its own:
        // out of the list from the next pass on.
        if (i < frameList_.size() && frameList_[i].component == c && c->noFrameStep_) {
            frameList_[i].component = nullptr;
            c->inFrameList_ = false;
            ++frameListHoles_;
        }
    }
}

void Scene::flushDestroyed(double now) {
    for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (now + 1e-7 >= it->second.due) {
            Object* o = it->second.object;
            if (!o->destroyRequested_) {
                o->destroyRequested_ = true;
                queued_.push_back(o);
            }
            it = delayed_.erase(it);
        } else {
            ++it;
        }
    }
    // onDestroy may destroy more; settle it all within this frame, within reason.
    for (int round = 0; round < 16 && !queued_.empty(); ++round) {
        std::vector<Object*> batch;
        batch.swap(queued_);
        destroyNow(batch);
    }
}

void Scene::destroyNow(std::vector<Object*>& batch) {
    // Whole subtrees, parents before children, each object once.
    std::vector<Object*> doomed;
    for (Object* o : batch) {
        if (o->doomed_) continue;
        std::vector<Object*> sub;
        o->collectHierarchy(sub, true);
        for (Object* s : sub)
            if (!s->doomed_) {
                s->doomed_ = true;
                doomed.push_back(s);
            }
    }
    queued_.erase(std::remove_if(queued_.begin(), queued_.end(), [](const Object* o) { return o->doomed_; }),
                  queued_.end());
    for (Object* o : doomed) {
        o->destroyRequested_ = true;
        delayed_.erase(o->serial_);
    }
    // Every onDestroy first, while the world is intact.
    for (Object* o : doomed)
        for (auto& c : o->components_)
            if (c->created_) c->onDestroy();
    for (Object* o : doomed) {
        routines_.killOwnedBy(*o);
        o->life_->alive = false;
        for (auto& c : o->components_) {
            c->life_->alive = false;
            if (c->inFrameList_) unlistFrameStep(*c);
        }
        if (o->tag_.id() != 0 && o->tag_.id() < byTag_.size()) {
            auto& v = byTag_[o->tag_.id()];
            v.erase(std::remove(v.begin(), v.end(), o), v.end());
        }
    }
    // Detach the doomed roots from surviving parents.
    for (Object* o : doomed) {
        if (o->parent_ && !o->parent_->destroyRequested_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        }
    }
    auto isDoomed = [](const Component* c) { return !c->object_->life_->alive; };
    pendingCreate_.erase(std::remove_if(pendingCreate_.begin(), pendingCreate_.end(), isDoomed), pendingCreate_.end());
    unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(), isDoomed), unstarted_.end());
    // Components go before objects are freed (their destructors may look at them).
    // The doomed are found in the list by serial (it is in creation order), not by a
    // look at every object: a battle holds thousands, and a sweep that reads each of
    // them costs a trip to memory per object every frame something dies.
    std::vector<std::size_t> slots;
    slots.reserve(doomed.size());
    for (Object* o : doomed) {
        auto it = std::lower_bound(objects_.begin(), objects_.end(), o->serial_,
                                   [](const std::unique_ptr<Object>& a, std::uint64_t s) { return a->serial_ < s; });
        if (it == objects_.end() || it->get() != o) {
            // Never expected; the sweep is always right.
            assert(false && "scene objects out of creation order");
            objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                          [](const std::unique_ptr<Object>& x) { return !x->life_->alive; }),
                           objects_.end());
            return;
        }
        slots.push_back(static_cast<std::size_t>(it - objects_.begin()));
    }
    std::sort(slots.begin(), slots.end());
    std::vector<std::unique_ptr<Object>> freed;
    freed.reserve(slots.size());
    std::size_t kept = slots.empty() ? objects_.size() : slots.front();
    for (std::size_t i = kept, next = 0; i < objects_.size(); ++i) {
        if (next < slots.size() && slots[next] == i) {
            freed.push_back(std::move(objects_[i]));
            ++next;
        } else {
            objects_[kept++] = std::move(objects_[i]);
        }
    }
    objects_.resize(kept);
    freed.clear();
}

void Scene::unloadAll(bool includeKept) {
    // What was already asked for goes first, kept objects included.
    for (int round = 0; round < 16 && !queued_.empty(); ++round) {
        std::vector<Object*> batch;
        batch.swap(queued_);
        destroyNow(batch);
    }
    std::vector<Object*> roots;
    for (auto& o : objects_)
        if (!o->parent_ && (includeKept || !o->keptAcrossLoads())) roots.push_back(o.get());
    if (!roots.empty()) destroyNow(roots);
    // onDestroy handlers may have queued more.
    for (int round = 0; round < 16 && !queued_.empty(); ++round) {
        std::vector<Object*> batch;
        batch.swap(queued_);
        destroyNow(batch);
    }
    if (includeKept) routines_.clear();
}

}  // namespace engine
