#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace rut {

// A scene file read and parsed off the main thread, ready to be built.
struct ParsedScene {
    virtual ~ParsedScene() = default;
};

// Turns scene files into objects; the data layer provides it.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // Reads and parses a scene file. Runs on a worker thread for asynchronous loads (a plain load
    // reads on the calling thread), so it must not touch the engine.
    // Returns null with `error` set when the file cannot be used.
    virtual std::shared_ptr<ParsedScene> parse(const std::string& path, std::string& error) = 0;
    // Builds the parsed objects into `scene` on the main thread, left dormant: the engine runs
    // their hooks once the whole scene exists.
    virtual void build(const ParsedScene& parsed, Scene& scene) = 0;
};

// Engine-wide services that take part in the frame (input, physics, tweens, rendering, store).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void beginFrame() {}          // input
    virtual void physicsStep(float) {}    // the world's step, then contact and trigger notices
    virtual void afterRoutines(float) {}  // tweens
    virtual void render() {}
    virtual void endFrame() {}  // after deferred destruction and scene activation
    virtual void sceneUnloading(Scene&) {}
    virtual void quit() {}
};

// Progress of an asynchronous scene load. Progress stops at 0.9 while activation is held back.
class SceneLoadOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return name_; }

private:
    friend class Engine;
    std::string name_, path_;
    int buildIndex_ = -1;
    int startFrame_ = 0;
    std::future<std::shared_ptr<ParsedScene>> job_;
    std::shared_ptr<std::string> error_;
    std::shared_ptr<ParsedScene> parsed_;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

struct SceneInfo {
    std::string name;
    std::string path;
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    double realtime = 0;
    int frameCount = 0;
    // Frames in which game time ran: the frame count as it would be without the paused stretches.
    int gameFrameCount = 0;
    bool inPhysicsStep = false;
};

// The running engine: scenes and their objects, the frame loop, routines, time, scene loading.
// One engine is current at a time (tests make a fresh one each).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();

    // Scenes by build index: index 0 is the first scene.
    void setBuildList(std::vector<SceneInfo> scenes) { buildList_ = std::move(scenes); }
    const std::vector<SceneInfo>& buildList() const { return buildList_; }
    int buildIndexOf(const std::string& name) const;
    void setSceneSource(std::shared_ptr<SceneSource> src) { source_ = std::move(src); }

    template <class T, class... A>
    T& addSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& r = *s;
        systems_.push_back(std::move(s));
        return r;
    }
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Scenes.
    Scene& activeScene();
    Scene& survivorScene() { return *survivors_; }
    std::vector<Scene*> loadedScenes() const;  // the active scene(s) and the survivors
    // Loads a scene in single mode: parsed now, activated at this frame's end. False on error.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    // Loads in single mode on a worker; progress reaches 0.9 the next frame and the scene
    // activates at the end of the first frame that allows activation.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);
    // Builds and activates a scene at once (start-up, tests).
    bool loadSceneNow(int buildIndex);
    Event<Scene&> sceneLoaded;

    // Objects.
    void destroy(SceneObject& obj);  // at the end of the frame
    void destroy(Component& c);
    void destroyImmediate(SceneObject& obj);
    void destroyImmediate(Component& c);
    SceneObject* findObject(std::string_view name) const;  // active objects only
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachObject([&](SceneObject& o) {
            if (found || (!includeInactive && !o.activeInHierarchy())) return;
            found = o.getComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        forEachObject([&](SceneObject& o) {
            if (!includeInactive && !o.activeInHierarchy()) return;
            for (T* c : o.getComponents<T>()) out.push_back(c);
        });
        return out;
    }
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;
    // Rises whenever an object is created or moves to another scene: a caller that keeps what it
    // found by walking the scenes walks again only when this has moved.
    uint64_t objectsChanged() const { return objectsChanged_; }

    // The frame: input, physics steps, start/frame/routines/tweens/late, render, end of frame.
    void frame(double realDeltaSeconds);
    void applicationPause(bool paused);
    void applicationFocus(bool focused);
    // Quit notices to every component, then the systems' quit (the store commits there).
    void quit();
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    int targetFrameRate = -1;

    // Runs a hook, logging an exception with the object's name instead of letting it escape.
    template <class F>
    static void safeCall(Component& c, const char* hook, F&& fn) {
        try {
            fn();
        } catch (const std::exception& ex) {
            logHookThrow(c, hook, ex.what());
        } catch (...) {
            logHookThrow(c, hook, nullptr);
        }
    }

    // Routines (Component::startRoutine uses these).
    RoutineId startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineId id);
    void stopRoutines(const Component& owner);
    void stopRoutinesOf(const SceneObject& obj);
    size_t routineCount() const;

    // Runs hooks on objects built dormant (the data layer calls this after building a tree).
    void awaken(const std::vector<SceneObject*>& roots);

private:
    friend class SceneObject;
    friend class Component;
    struct RoutineEntry;
    enum class Phase { Other, Physics, Routines, EndOfFrame };

    static void logHookThrow(Component& c, const char* hook, const char* what);
    // Components whose type overrides one of the per-step hooks, in registration order.
    struct HookList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    enum HookListIndex { kPhysicsList = 0, kFrameList = 1, kLateList = 2 };
    template <class F>
    void runHookList(HookListIndex which, const char* hook, F&& call);
    void compactHookLists();

    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void enterEnabled(Component& c);
    void leaveEnabled(Component& c);
    void runStarts();
    void runPhysicsSteps();
    void resumeRoutines(Phase phase);
    void resumeEntry(RoutineEntry& e);
    void processDestroyQueue();
    void processSceneLoads(bool activationPhase);
    void activate(SceneLoadOperation& op);
    void destroyNow(SceneObject& obj);
    void unloadScene(Scene& s);
    void moveToScene(SceneObject& root, Scene& target);
    std::shared_ptr<SceneLoadOperation> startAsync(int buildIndex, bool onWorker = true);

    std::vector<SceneInfo> buildList_;
    std::shared_ptr<SceneSource> source_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> survivors_;
    Scene* active_ = nullptr;
    std::vector<Component*> registry_;
    size_t registryHoles_ = 0;
    HookList hookLists_[3];
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> startBatch_;  // the starts being run now
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;
    std::vector<std::shared_ptr<SceneLoadOperation>> loads_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    unsigned long long nextRoutineId_ = 0;
    int physicsStepCount_ = 0;
    double physicsAccumulator_ = 0;
    Phase phase_ = Phase::Other;
    TimeState time_;
    uint64_t objectsChanged_ = 0;
    bool quitRequested_ = false;
    bool quitDone_ = false;
    bool tearingDown_ = false;
};

// Frame and game time of the current engine.
class Time {
public:
    // Inside a physics step this is the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float s);
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static double realtimeSinceStartup();
    static int frameCount();
    // For things done every N frames of play: a pause leaves their cadence where it was.
    static int gameFrameCount();
    static float timeScale();
    static void setTimeScale(float s);
    static float maximumDeltaTime();
};

// Convenience over the current engine.
inline void destroy(SceneObject& o) { Engine::current().destroy(o); }
inline void destroy(Component& c) { Engine::current().destroy(c); }

}  // namespace rut
