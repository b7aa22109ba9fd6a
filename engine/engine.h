#pragma once
// The running game: owns the scene, time, input, physics, UI events, settings, log,
// random numbers, resources and the platform, and runs one frame at a time.
//
// Engine::frame() is the only place that knows the order of a frame:
//   1. platform events become input; a changed screen size is announced; the UI
//      delivers pointer and drag events
//   2. a requested scene load happens
//   3. onStart for components that became active
//   4. physics step (none at time scale 0); trigger contacts delivered after it
//   5. onFrame for every active component
//   6. routines whose wait is over resume
//   7. render
//   8. end-of-frame routines resume (screen capture happens here)
//   9. queued destructions run, last, because anything before may still expect the
//      doomed objects to be there in this frame (a blast queries around a dying shell).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ads.h"
#include "engine/counters.h"
#include "engine/input.h"
#include "engine/listeners.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/time.h"

namespace engine {

class PhysicsWorld;
class UiSystem;

struct EngineOptions {
    std::uint64_t seed = 1;
    std::string settingsFile;  // empty: settings in memory only
    bool echoLog = true;
};

class Engine {
public:
    using SceneBuilder = std::function<void(Engine&)>;

    explicit Engine(EngineOptions options = {}, std::unique_ptr<Platform> platform = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    PhysicsWorld& physics() { return *physics_; }
    UiSystem& ui() { return *ui_; }
    Log& log() { return log_; }
    Settings& settings() { return *settings_; }
    Random& random() { return random_; }
    Resources& resources() { return resources_; }
    Platform& platform() { return *platform_; }
    AudioDevice& audio() { return platform_->audio(); }
    Ads& ads() { return *ads_; }
    Counters& counters() { return counters_; }
    void setAds(std::unique_ptr<Ads> ads) { ads_ = std::move(ads); }

    float timeScale() const { return time_.timeScale; }
    // Read back at once; the frame's dt follows from the next frame on, as a frame
    // measures its time when it starts.
    void setTimeScale(float scale);

    // Scenes by name, one table.
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    // Deferred: the load happens at the start of the next frame.
    void loadScene(std::string_view name);
    // Loads at once (start-up and tests): unloads, builds, runs no frame.
    void loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }

    // One frame, in the order above.
    void frame();
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // The screen's shape changed (a window resized or turned): heard in step 1, after
    // the platform's events and before the UI delivers the pointer, so layouts and the
    // camera already fit the new shape when this frame's taps are hit-tested. Sizes
    // are screen pixels. A scene built later reads the size itself; nothing is heard
    // for the size the engine starts with.
    int addScreenSizeListener(Ref<Component> owner, std::function<void(int width, int height)> fn) {
        return screenSizeListeners_.add(std::move(owner), std::move(fn));
    }
    void removeScreenSizeListener(int id) { screenSizeListeners_.remove(id); }

    // Runs inside step 8 of each frame (screen capture, tools).
    void addEndOfFrameHook(std::function<void(Engine&)> hook) { endOfFrameHooks_.push_back(std::move(hook)); }
    // Runs after input is read and before the UI delivers it (scripts, bots).
    void addInputHook(std::function<void(Engine&)> hook) { inputHooks_.push_back(std::move(hook)); }

private:
    void doLoad(const std::string& name);
    void noticeScreenSize();

    EngineOptions options_;
    Log log_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Ads> ads_ = std::make_unique<Ads>();
    Random random_;
    Resources resources_;
    Time time_;
    Counters counters_;
    Input input_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Scene> scene_;
    std::map<std::string, SceneBuilder, std::less<>> scenes_;
    std::string sceneName_;
    std::string pendingScene_;
    std::vector<std::function<void(Engine&)>> endOfFrameHooks_;
    std::vector<std::function<void(Engine&)>> inputHooks_;
    Listeners<int, int> screenSizeListeners_;
    int screenWidth_ = 0, screenHeight_ = 0;  // as last announced
};

}  // namespace engine
