#include "platform/scene/Engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"

namespace rut {

namespace detail {
std::vector<Routine::Handle>*& currentRoutineStack();
}

namespace {
Engine* g_current = nullptr;
// Live engines, newest last. The newest is current; when it goes the one before it is current
// again, in whatever order engines are destroyed.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> engines;
    return engines;
}
}  // namespace

struct Engine::RoutineEntry {
    unsigned long long id = 0;
    Component* owner = nullptr;
    std::weak_ptr<const void> life;
    std::vector<Routine::Handle> stack;
    double wakeAt = 0;
    int setFrame = 0;
    int setPhysicsStep = 0;
    Phase setPhase = Phase::Other;
    bool dead = false;
    bool running = false;

    ~RoutineEntry() {
        // Innermost first: a child's locals may still refer to its parent's frame.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
    }
};

Engine::Engine() : survivors_(std::make_unique<Scene>("Survivors", "", -1)) {
    liveEngines().push_back(this);
    g_current = this;
    scenes_.push_back(std::make_unique<Scene>("Untitled", "", -1));
    active_ = scenes_.back().get();
}

Engine::~Engine() {
    tearingDown_ = true;
    g_current = this;
    // Objects go before systems: their destroy hooks may still talk to physics or the store.
    for (auto& s : scenes_) unloadScene(*s);
    unloadScene(*survivors_);
    routines_.clear();
    loads_.clear();
    scenes_.clear();
    survivors_.reset();
    systems_.clear();
    std::erase(liveEngines(), this);
    g_current = liveEngines().empty() ? nullptr : liveEngines().back();
}

Engine& Engine::current() { return *g_current; }
Engine* Engine::currentOrNull() { return g_current; }

int Engine::buildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

Scene& Engine::activeScene() { return *active_; }

std::vector<Scene*> Engine::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    out.push_back(survivors_.get());
    return out;
}

void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    for (Scene* s : loadedScenes()) {
        // Index loop: fn may create objects.
        for (size_t i = 0; i < s->objects_.size(); ++i) {
            SceneObject* o = s->objects_[i].get();
            if (o && !o->destroyRequested_) fn(*o);
        }
    }
}

SceneObject* Engine::findObject(std::string_view name) const {
    SceneObject* found = nullptr;
    forEachObject([&](SceneObject& o) {
        if (!found && o.activeInHierarchy() && o.name == name) found = &o;
    });
    return found;
}

// ---------------------------------------------------------------------------------------------
// Components and their hooks

void Engine::logHookThrow(Component& c, const char* hook, const char* what) {
    Log::error(std::string(c.typeName()) + "." + hook + " on '" + c.object().name + "' threw" +
               (what ? std::string(": ") + what : std::string()));
}

namespace {
constexpr uint32_t kListHooks[3] = {detail::kPhysicsStepHook, detail::kFrameHook, detail::kLateFrameHook};
}

void Engine::registerComponent(Component& c) {
    RUT_ASSERT(c.registryIndex_ == Component::kNotRegistered, "a component is registered once");
    c.registryIndex_ = registry_.size();
    registry_.push_back(&c);
    for (int l = 0; l < 3; ++l) {
        if (!c.handles(kListHooks[l])) continue;
        c.hookSlots_[l] = hookLists_[l].items.size();
        hookLists_[l].items.push_back(&c);
    }
}

void Engine::unregisterComponent(Component& c) {
    // One attached while no engine ran is in no list.
    if (c.registryIndex_ == Component::kNotRegistered) return;
    RUT_ASSERT(c.registryIndex_ < registry_.size() && registry_[c.registryIndex_] == &c,
               "a component leaves the registry of the engine it was registered in, from its own place");
    if (c.registryIndex_ < registry_.size() && registry_[c.registryIndex_] == &c) {
        registry_[c.registryIndex_] = nullptr;
        ++registryHoles_;
    }
    c.registryIndex_ = Component::kNotRegistered;
    for (int l = 0; l < 3; ++l) {
        if (!c.handles(kListHooks[l])) continue;
        HookList& list = hookLists_[l];
        RUT_ASSERT(c.hookSlots_[l] < list.items.size() && list.items[c.hookSlots_[l]] == &c,
                   "a component whose type has a per-step hook is at its slot in that hook's list");
        if (c.hookSlots_[l] < list.items.size() && list.items[c.hookSlots_[l]] == &c) {
            list.items[c.hookSlots_[l]] = nullptr;
            ++list.holes;
        }
    }
    // A pending start is at its slot in the list it was added to, or in the batch that list became
    // (scanning both for every component made unloading a scene of unstarted ones quadratic).
    if (c.pendingStart_) {
        bool found = false;
        for (std::vector<Component*>* list : {&pendingStarts_, &startBatch_})
            if (c.startSlot_ < list->size() && (*list)[c.startSlot_] == &c) {
                (*list)[c.startSlot_] = nullptr;
                found = true;
            }
        RUT_ASSERT(found, "a component waiting for its start is at its slot in the pending starts");
    }
}

void Engine::enterEnabled(Component& c) {
    if (c.enabledState_ || c.destroyed_) return;
    c.enabledState_ = true;
    safeCall(c, "onEnable", [&] { c.onEnable(); });
    if (!c.started_ && !c.pendingStart_ && c.enabledState_) {
        c.pendingStart_ = true;
        c.startSlot_ = pendingStarts_.size();
        pendingStarts_.push_back(&c);
    }
}

void Engine::leaveEnabled(Component& c) {
    if (!c.enabledState_) return;
    c.enabledState_ = false;
    safeCall(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::runStarts() {
    // The batch is a member so that a component destroyed by another's onStart is taken out of it.
    startBatch_ = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (size_t i = 0; i < startBatch_.size(); ++i) {
        Component* c = startBatch_[i];
        if (!c) continue;
        RUT_ASSERT(c->pendingStart_ && c->startSlot_ == i, "a pending start knows its slot");
        c->pendingStart_ = false;
        if (c->destroyed_ || c->started_ || !c->enabledState_) continue;
        c->started_ = true;
        safeCall(*c, "onStart", [&] { c->onStart(); });
    }
    startBatch_.clear();
}

void Engine::awaken(const std::vector<SceneObject*>& roots) {
    std::function<void(SceneObject&)> wake = [&](SceneObject& o) {
        o.dormant_ = false;
        for (Transform* t : o.transform().children()) wake(t->object());
    };
    for (SceneObject* r : roots) wake(*r);
    for (SceneObject* r : roots) {
        Transform* p = r->transform().parent();
        r->refreshActive(p ? p->object().activeInHierarchy() : true);
    }
}

// ---------------------------------------------------------------------------------------------
// Destruction

// Depth first, parents before children; without recursion, as a tree may be deep.
static void markSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    std::vector<SceneObject*> stack{&o};
    while (!stack.empty()) {
        SceneObject* next = stack.back();
        stack.pop_back();
        out.push_back(next);
        const auto& kids = next->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->object());
    }
}

void Engine::destroy(SceneObject& obj) { destroyQueue_.emplace_back(&obj); }

void Engine::destroy(Component& c) { destroyComponentQueue_.emplace_back(&c); }

void Engine::destroyImmediate(SceneObject& obj) { destroyNow(obj); }

void Engine::destroyImmediate(Component& c) {
    if (c.destroyed_) return;
    stopRoutines(c);
    leaveEnabled(c);
    if (c.created_) safeCall(c, "onDestroy", [&] { c.onDestroy(); });
    c.destroyed_ = true;
    unregisterComponent(c);
    SceneObject& o = c.object();
    auto it =
        std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void Engine::destroyNow(SceneObject& obj) {
    // A destroy hook that destroys its own object (or one already on the way out) must not start
    // a second round of hooks; the outer call finishes the job.
    if (obj.destroyRequested_) return;
    std::vector<SceneObject*> doomed;
    markSubtree(obj, doomed);
    // Mark the whole tree first, so a hook that destroys a sibling of the tree sees it going.
    for (SceneObject* o : doomed) o->destroyRequested_ = true;
    // Disable first (children after parents), then destroy hooks, then free. Index loops: a hook
    // may add components.
    for (SceneObject* o : doomed) {
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            for (size_t i = 0; i < o->components_.size(); ++i) leaveEnabled(*o->components_[i]);
        }
        stopRoutinesOf(*o);
    }
    for (SceneObject* o : doomed) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.created_ && !c.destroyed_) safeCall(c, "onDestroy", [&] { c.onDestroy(); });
        }
    }
    obj.transform().detachFromParent();
    for (SceneObject* o : doomed) {
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            unregisterComponent(*c);
        }
    }
    // Free the doomed objects wherever they live now (a hook may have moved one to another scene).
    std::vector<std::unique_ptr<SceneObject>> freed;
    for (SceneObject* o : doomed)
        if (auto p = o->scene_->take(*o)) freed.push_back(std::move(p));
    // Components die before their objects so their destructors can still look at the object.
    for (auto& o : freed) o->components_.clear();
    freed.clear();
}

void Engine::processDestroyQueue() {
    auto comps = std::move(destroyComponentQueue_);
    destroyComponentQueue_.clear();
    for (auto& r : comps)
        if (r) destroyImmediate(*r);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : objs)
        if (r) destroyNow(*r);
    if (registryHoles_ > 64 && registryHoles_ * 2 > registry_.size()) {
        RUT_ASSERT(
            static_cast<size_t>(std::count(registry_.begin(), registry_.end(), nullptr)) == registryHoles_,
            "the registry counts its holes");
        std::erase(registry_, nullptr);
        for (size_t i = 0; i < registry_.size(); ++i) registry_[i]->registryIndex_ = i;
        registryHoles_ = 0;
    }
    compactHookLists();
}

void Engine::compactHookLists() {
    for (int l = 0; l < 3; ++l) {
        HookList& list = hookLists_[l];
        if (list.holes <= 64 || list.holes * 2 <= list.items.size()) continue;
        RUT_ASSERT(
            static_cast<size_t>(std::count(list.items.begin(), list.items.end(), nullptr)) == list.holes,
            "a hook list counts its holes");
        std::erase(list.items, nullptr);
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->hookSlots_[l] = i;
        list.holes = 0;
    }
}

template <class F>
void Engine::runHookList(HookListIndex which, const char* hook, F&& call) {
    // Index loop over a list that hooks may grow (new components go to its end).
    auto& items = hookLists_[which].items;
    for (size_t i = 0; i < items.size(); ++i) {
        Component* c = items[i];
        if (!c || !c->enabledState_ || !c->started_) continue;
        safeCall(*c, hook, [&] { call(*c); });
    }
}

void Engine::unloadScene(Scene& s) {
    if (!tearingDown_)
        for (auto& sys : systems_) sys->sceneUnloading(s);
    s.loaded_ = false;
    // Destroy hooks may create objects in the scene being unloaded (an effect spawned on death);
    // they go too, with their hooks, for a few rounds. Whatever a hook keeps spawning after that
    // is freed without hooks, so nothing is left holding a place in the component registry.
    for (int round = 0; round < 8 && s.objectCount() > 0; ++round) {
        std::vector<Ref<SceneObject>> roots;
        for (SceneObject* r : s.rootObjects()) roots.emplace_back(r);
        for (auto& r : roots)
            if (r) destroyNow(*r);
    }
    if (s.objectCount() == 0) {
        s.closeHoles();
        return;
    }
    s.closeHoles();
    Log::error("Scene '" + s.name() + "': objects kept being created while it unloaded; freed without hooks");
    for (auto& o : s.objects_) {
        o->destroyRequested_ = true;
        o->activeInHierarchy_ = false;
        stopRoutinesOf(*o);
        for (auto& c : o->components_) {
            c->enabledState_ = false;
            c->destroyed_ = true;
            unregisterComponent(*c);
        }
    }
    for (auto& o : s.objects_) o->components_.clear();
    s.objects_.clear();
}

void Engine::moveToScene(SceneObject& root, Scene& target) {
    std::vector<SceneObject*> subtree;
    markSubtree(root, subtree);
    Scene* from = root.scene_;
    if (from == &target) return;
    ++objectsChanged_;
    for (SceneObject* o : subtree) {
        auto p = from->take(*o);
        if (!p) continue;
        target.add(std::move(p));
        o->scene_ = &target;
    }
}

// ---------------------------------------------------------------------------------------------
// Scene loading

// Waits for the worker's parse. A source that throws there fails the load instead of the frame.
static std::shared_ptr<ParsedScene> joinParse(std::future<std::shared_ptr<ParsedScene>>& job,
                                              std::string& error) {
    try {
        return job.get();
    } catch (const std::exception& ex) {
        error = std::string("reading the scene threw: ") + ex.what();
    } catch (...) {
        error = "reading the scene threw";
    }
    return nullptr;
}

bool Engine::loadScene(const std::string& name) {
    int i = buildIndexOf(name);
    if (i < 0) {
        Log::error("Scene '" + name + "' is not in the build list");
        return false;
    }
    return loadScene(i);
}

bool Engine::loadScene(int buildIndex) {
    auto op = startAsync(buildIndex, false);
    if (!op) return false;
    // A plain load does its reading now; only the activation waits for the frame's end.
    op->parsed_ = joinParse(op->job_, *op->error_);
    if (!op->parsed_) {
        Log::error("Cannot load scene '" + op->name_ + "': " + *op->error_);
        op->failed_ = op->done_ = true;
        op->progress_ = 1;
        std::erase(loads_, op);
        return false;
    }
    op->progress_ = 0.9f;
    return true;
}

std::shared_ptr<SceneLoadOperation> Engine::loadSceneAsync(const std::string& name) {
    int i = buildIndexOf(name);
    if (i < 0) {
        Log::error("Scene '" + name + "' is not in the build list");
        auto op = std::make_shared<SceneLoadOperation>();
        op->name_ = name;
        op->failed_ = op->done_ = true;
        op->progress_ = 1;
        return op;
    }
    auto op = startAsync(i);
    if (!op) {
        op = std::make_shared<SceneLoadOperation>();
        op->failed_ = op->done_ = true;
        op->progress_ = 1;
    }
    return op;
}

std::shared_ptr<SceneLoadOperation> Engine::loadSceneAsync(int buildIndex) {
    auto op = startAsync(buildIndex);
    if (!op) {
        op = std::make_shared<SceneLoadOperation>();
        op->failed_ = op->done_ = true;
        op->progress_ = 1;
    }
    return op;
}

std::shared_ptr<SceneLoadOperation> Engine::startAsync(int buildIndex, bool onWorker) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::error("Scene build index " + std::to_string(buildIndex) + " is outside the build list (" +
                   std::to_string(buildList_.size()) + " scenes)");
        return nullptr;
    }
    if (!source_) {
        Log::error("No scene source: cannot load '" + buildList_[static_cast<size_t>(buildIndex)].name + "'");
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>();
    op->name_ = buildList_[static_cast<size_t>(buildIndex)].name;
    op->path_ = buildList_[static_cast<size_t>(buildIndex)].path;
    op->buildIndex_ = buildIndex;
    op->startFrame_ = time_.frameCount;
    op->error_ = std::make_shared<std::string>();
    auto src = source_;
    auto err = op->error_;
    std::string path = op->path_;
    // A plain load would only wait for the worker: read it here instead.
    op->job_ = std::async(onWorker ? std::launch::async : std::launch::deferred,
                          [src, path, err] { return src->parse(path, *err); });
    loads_.push_back(op);
    return op;
}

void Engine::processSceneLoads(bool activationPhase) {
    // Loads complete in order; a load whose activation is held back holds the ones after it.
    while (!loads_.empty()) {
        auto op = loads_.front();
        if (!op->parsed_ && !op->failed_) {
            // Joined at the first frame after the request, so a run is the same every time
            // however fast the worker was.
            if (time_.frameCount <= op->startFrame_ && activationPhase) return;
            op->parsed_ = joinParse(op->job_, *op->error_);
            if (!op->parsed_) {
                Log::error("Cannot load scene '" + op->name_ + "': " + *op->error_);
                op->failed_ = op->done_ = true;
                op->progress_ = 1;
                loads_.erase(loads_.begin());
                continue;
            }
            op->progress_ = 0.9f;
        }
        if (!activationPhase || !op->allowSceneActivation) return;
        loads_.erase(loads_.begin());
        activate(*op);
    }
}

void Engine::activate(SceneLoadOperation& op) {
    for (auto& s : scenes_) unloadScene(*s);
    scenes_.clear();
    scenes_.push_back(std::make_unique<Scene>(op.name_, op.path_, op.buildIndex_));
    active_ = scenes_.back().get();
    // The frame loop never dies: a source that throws leaves what it built so far, a handler that
    // throws is logged (the handlers after it miss this notice).
    try {
        source_->build(*op.parsed_, *active_);
    } catch (const std::exception& ex) {
        Log::error("Building scene '" + op.name_ + "' threw: " + ex.what());
    }
    awaken(active_->rootObjects());
    op.parsed_.reset();
    op.progress_ = 1;
    op.done_ = true;
    try {
        sceneLoaded.invoke(*active_);
    } catch (const std::exception& ex) {
        Log::error("A sceneLoaded handler for '" + op.name_ + "' threw: " + ex.what());
    }
}

bool Engine::loadSceneNow(int buildIndex) {
    if (!loadScene(buildIndex)) return false;
    auto op = loads_.back();
    loads_.pop_back();
    activate(*op);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId Engine::startRoutine(Component& owner, Routine r) {
    if (!r) return {};
    if (!owner.object().activeInHierarchy() || owner.destroyed_) {
        Log::warning("Routine not started on '" + owner.object().name + "': the object is inactive");
        return {};
    }
    auto e = std::make_unique<RoutineEntry>();
    RUT_ASSERT(!owner.lifetime().expired(), "a routine's owner is alive when it starts");
    e->id = ++nextRoutineId_;
    e->owner = &owner;
    e->life = owner.lifetime();
    e->stack.push_back(r.release());
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    RoutineId id{ref.id};
    resumeEntry(ref);
    return id;
}

void Engine::stopRoutine(RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id.value) e->dead = true;
}

void Engine::stopRoutines(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner) e->dead = true;
}

void Engine::stopRoutinesOf(const SceneObject& obj) {
    for (auto& e : routines_)
        if (!e->dead && !e->life.expired() && &e->owner->object() == &obj) e->dead = true;
}

size_t Engine::routineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->dead && !e->life.expired()) ++n;
    return n;
}

void Engine::resumeEntry(RoutineEntry& e) {
    e.running = true;
    auto* saved = detail::currentRoutineStack();
    detail::currentRoutineStack() = &e.stack;
    while (!e.stack.empty() && !e.dead && !e.life.expired()) {
        Routine::Handle top = e.stack.back();
        top.resume();
        // Whatever is on top now (the routine itself, or a child it pushed and ran up to the
        // child's first wait) is either waiting, which ends this resume, or finished, which hands
        // control back to the routine below it.
        Routine::Handle now = e.stack.back();
        if (!now.done()) break;
        if (now.promise().error) {
            // The routine may have destroyed its own object before throwing.
            const std::string who =
                e.life.expired() ? std::string("a destroyed object") : e.owner->object().name;
            try {
                std::rethrow_exception(now.promise().error);
            } catch (const std::exception& ex) {
                Log::error("Routine on '" + who + "' threw: " + ex.what());
            } catch (...) {
                Log::error("Routine on '" + who + "' threw");
            }
            e.dead = true;
        }
        now.destroy();
        e.stack.pop_back();
    }
    detail::currentRoutineStack() = saved;
    e.running = false;
    if (e.stack.empty()) {
        e.dead = true;
        return;
    }
    if (e.dead) return;
    // Remember when the wait began, in the clock its kind uses.
    Wait& w = e.stack.back().promise().wait;
    e.setFrame = time_.frameCount;
    e.setPhysicsStep = physicsStepCount_;
    e.setPhase = phase_;
    if (w.kind == Wait::Kind::Seconds)
        e.wakeAt = time_.time + w.until;
    else if (w.kind == Wait::Kind::RealSeconds)
        e.wakeAt = time_.realtime + w.until;
}

void Engine::resumeRoutines(Phase phase) {
    Phase saved = phase_;
    phase_ = phase;
    // Game time is a sum of float frame times, so a wait of 0.1 s at 50 fps would land a hair short
    // after five frames and slip to the sixth; a small fraction of a frame of slack absorbs that.
    const double gameSlack = 1e-3 * time_.deltaTime + 1e-9;
    const double realSlack = 1e-3 * time_.unscaledDeltaTime + 1e-9;
    size_t n = routines_.size();  // routines started now wait for the next round
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead || e.running || e.stack.empty()) continue;
        if (e.life.expired()) {
            e.dead = true;
            continue;
        }
        // Destroying a component or its object stops its routines before anything else.
        RUT_ASSERT(!e.owner->destroyed_, "a live routine's owner is not destroyed");
        const Wait& w = e.stack.back().promise().wait;
        bool ready = false;
        switch (w.kind) {
            case Wait::Kind::None:
            case Wait::Kind::NextFrame:
                ready = phase == Phase::Routines && time_.frameCount > e.setFrame;
                break;
            case Wait::Kind::Seconds:
                ready = phase == Phase::Routines && time_.frameCount > e.setFrame &&
                        time_.time + gameSlack >= e.wakeAt;
                break;
            case Wait::Kind::RealSeconds:
                ready = phase == Phase::Routines && time_.frameCount > e.setFrame &&
                        time_.realtime + realSlack >= e.wakeAt;
                break;
            case Wait::Kind::Until:
                if (phase == Phase::Routines && time_.frameCount > e.setFrame) {
                    try {
                        ready = !w.predicate || w.predicate();
                    } catch (...) {
                        Log::error("Routine wait condition on '" + e.owner->object().name + "' threw");
                        e.dead = true;
                    }
                }
                break;
            case Wait::Kind::PhysicsStep:
                ready = phase == Phase::Physics && physicsStepCount_ > e.setPhysicsStep;
                break;
            case Wait::Kind::EndOfFrame:
                ready = phase == Phase::EndOfFrame &&
                        (time_.frameCount > e.setFrame || e.setPhase != Phase::EndOfFrame);
                break;
            case Wait::Kind::Child:
                break;
        }
        if (ready && !e.dead) resumeEntry(e);
    }
    std::erase_if(routines_, [](auto& e) { return (e->dead || e->life.expired()) && !e->running; });
    phase_ = saved;
}

// ---------------------------------------------------------------------------------------------
// The frame

void Engine::runPhysicsSteps() {
    physicsAccumulator_ += std::min<double>(time_.deltaTime, time_.maximumDeltaTime);
    const float step = time_.fixedDeltaTime;
    if (step <= 0) return;
    // A small tolerance keeps 60 fps frames from skipping a step to rounding.
    while (physicsAccumulator_ + 1e-9 >= step) {
        physicsAccumulator_ -= step;
        time_.inPhysicsStep = true;
        time_.fixedTime += step;
        runStarts();
        runHookList(kPhysicsList, "onPhysicsStep", [](Component& c) { c.onPhysicsStep(); });
        for (auto& s : systems_) s->physicsStep(step);
        ++physicsStepCount_;
        resumeRoutines(Phase::Physics);
        time_.inPhysicsStep = false;
    }
}

void Engine::frame(double realDelta) {
    time_.frameCount += 1;
    realDelta = std::max(0.0, realDelta);
    time_.realtime += realDelta;
    time_.unscaledDeltaTime = static_cast<float>(std::min<double>(realDelta, time_.maximumDeltaTime));
    time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
    time_.unscaledTime += time_.unscaledDeltaTime;
    time_.time += time_.deltaTime;
    if (time_.deltaTime > 0) ++time_.gameFrameCount;

    processSceneLoads(false);

    // 1. Input.
    for (auto& s : systems_) s->beginFrame();

    // 2. Physics.
    runPhysicsSteps();

    // 3. Start, frame, routines, tweens, late frame.
    runStarts();
    runHookList(kFrameList, "onFrame", [](Component& c) { c.onFrame(); });
    resumeRoutines(Phase::Routines);
    for (auto& s : systems_) s->afterRoutines(time_.deltaTime);
    runHookList(kLateList, "onLateFrame", [](Component& c) { c.onLateFrame(); });

    // 4. Render, end of frame, destruction, scene activation, store.
    for (auto& s : systems_) s->render();
    resumeRoutines(Phase::EndOfFrame);
    processDestroyQueue();
    processSceneLoads(true);
    for (auto& s : systems_) s->endFrame();
}

void Engine::applicationPause(bool paused) {
    for (size_t i = 0; i < registry_.size(); ++i)
        if (Component* c = registry_[i]; c && c->enabledState_)
            safeCall(*c, "onApplicationPause", [&] { c->onApplicationPause(paused); });
}

void Engine::applicationFocus(bool focused) {
    for (size_t i = 0; i < registry_.size(); ++i)
        if (Component* c = registry_[i]; c && c->enabledState_)
            safeCall(*c, "onApplicationFocus", [&] { c->onApplicationFocus(focused); });
}

void Engine::quit() {
    if (quitDone_) return;
    quitDone_ = true;
    for (size_t i = 0; i < registry_.size(); ++i)
        if (Component* c = registry_[i]; c && c->enabledState_)
            safeCall(*c, "onApplicationQuit", [&] { c->onApplicationQuit(); });
    for (auto& s : systems_) s->quit();
}

// ---------------------------------------------------------------------------------------------
// Time

namespace {
TimeState& ts() { return Engine::current().time(); }
}  // namespace

float Time::deltaTime() { return ts().inPhysicsStep ? ts().fixedDeltaTime : ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime; }
void Time::setFixedDeltaTime(float s) { ts().fixedDeltaTime = s > 0 ? s : ts().fixedDeltaTime; }
float Time::time() { return static_cast<float>(ts().inPhysicsStep ? ts().fixedTime : ts().time); }
float Time::unscaledTime() { return static_cast<float>(ts().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(ts().fixedTime); }
double Time::realtimeSinceStartup() { return ts().realtime; }
int Time::frameCount() { return ts().frameCount; }
int Time::gameFrameCount() { return ts().gameFrameCount; }
float Time::timeScale() { return ts().timeScale; }
void Time::setTimeScale(float s) { ts().timeScale = std::max(0.0f, s); }
float Time::maximumDeltaTime() { return ts().maximumDeltaTime; }

}  // namespace rut
