// SPDX-License-Identifier: MIT
#pragma once
// The running game: owns the scene, time, input, physics, UI events, settings, log,
// random numbers, resources and the platform, and runs one frame at a time.
//
// Engine::frame() is the only place that knows the order of a frame. A drawn frame
// is one or more simulation steps of the same fixed length, followed by one picture:
//   0. answers of outside services that came in since the last drawn frame run their
//      handlers (HTTP first, then the database's read callbacks and due retries), so
//      an answer never lands in the frame that sent its request; then platform events
//      become input (once per drawn frame: they arrived in real time)
//   then, in every step:
//   1. step-start listeners (a replay's digest and actions), then input hooks
//      (scripts, bots) feed the step's input; a changed screen size is
//      announced; the UI delivers pointer and drag events (a press or a key reaches
//      the first step only; later steps see held fingers moving as they moved)
//   2. a requested scene load happens
//   3. onStart for components that became active; ones made during a step (by its
//      input and UI events too) wait for the next step's, those of its scene load not
//   4. physics step of dt (none when dt is 0); trigger contacts delivered after it
//   5. onFrame for every active component
//   6. routines whose wait is over resume
//   7. render, in the last step only (and the audio device moves on one frame)
//   8. end-of-frame routines resume; in the last step the end-of-frame hooks run
//      (screen capture happens here)
//   9. queued destructions run, last, because anything before may still expect the
//      doomed objects to be there in this step (a blast queries around a dying shell).
//
// Fast-forward is more steps, never longer ones: at time scale 2 a drawn frame runs
// two steps of 1/60 s, each with its own forces, frame steps, routines and input,
// exactly as two frames at time scale 1 would, so a match plays out the same at
// either speed (and physics never takes a step it was not tuned for). At time scale 1
// a drawn frame is one step of 1/60 s; at 0 it is one step of dt 0 (frame steps and
// next-frame waits go on, scaled waits and physics stand still). A scale between 0
// and 1 shortens the one step; above 1 it is rounded to whole steps, at most
// kMaxStepsPerFrame. Everything the game counts per frame (frameCount, next-frame
// waits, a soldier's pay while it dies) counts steps.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ads.h"
#include "engine/context.h"
#include "engine/counters.h"
#include "engine/database.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/listeners.h"
#include "engine/log.h"
#include "engine/outbox.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/scene.h"
#include "engine/settings.h"
#include "engine/share.h"
#include "engine/time.h"

namespace engine {

class PhysicsWorld;
class UiSystem;

// Where the outside services are. Filled by the program from its configuration before
// the first scene; the secrets are kept here and handed only to requests, never logged.
struct ServiceConfig {
    std::string rankingDatabaseUrl;  // scheme and host, no trailing slash
    std::string rankingDatabaseSecret;
    std::string leaderboardServiceUrl;
    std::string leaderboardApiKey;
    int leaderboardBoardId = 0;
};

struct EngineOptions {
    std::uint64_t seed = 1;
    std::string settingsFile;  // empty: settings in memory only
    std::string outboxFile;    // the records still to be sent; empty: kept in memory only
    // The user's cache folder (a shared screenshot goes there); empty: none known.
    std::string cacheDir;
    // The player's data folder (the settings, the replays of the last matches); empty:
    // nothing is kept.
    std::string dataDir;
    bool echoLog = true;
};

class Engine {
public:
    using SceneBuilder = std::function<void(Engine&)>;

    explicit Engine(EngineOptions options = {}, std::unique_ptr<Platform> platform = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose work is under way on this thread: the innermost frame, scene
    // load, request settling or destruction running now, else the newest engine made
    // on this thread that is still alive; nullptr when there is none. An engine is
    // made, run and destroyed on one thread. The static `instance` names and static
    // events of the game answer for this engine (engine/context.h).
    static Engine* running();
    // Makes `engine` the running one on this thread until the scope ends (frames and
    // scene loads do it themselves; so may a host that calls into the game directly).
    class Running {
    public:
        explicit Running(Engine& engine);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        Engine* previous_;
    };

    // This engine's own values of what the game declares once (engine/context.h).
    Context& context() { return context_; }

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
    ServiceConfig& services() { return services_; }

    // The platform's HTTP client, made on first use; tests and other hosts may put in
    // their own before that.
    HttpClient& http();
    void setHttp(std::unique_ptr<HttpClient> http);
    // The ranking database client, on http(); made on first use.
    database::Database& database();
    // The records kept until the database holds them, sent to services().
    // rankingDatabaseUrl; made (and its file read) on first use.
    database::Outbox& outbox();
    ShareSheet& shareSheet() { return *shareSheet_; }
    void setShareSheet(std::unique_ptr<ShareSheet> sheet) { shareSheet_ = std::move(sheet); }
    const std::string& cacheDir() const { return options_.cacheDir; }
    const std::string& dataDir() const { return options_.dataDir; }
    const EngineOptions& options() const { return options_; }

    float timeScale() const { return time_.timeScale; }
    // Read back at once; the step's dt follows from the next step on, as a step
    // measures its time when it starts (and the number of steps of a drawn frame is
    // decided when the drawn frame starts). Negative or NaN scales count as 0.
    void setTimeScale(float scale);

    static constexpr int kMaxStepsPerFrame = 8;
    // The steps the next drawn frame will run at the time scale now.
    int stepsPerFrame() const;

    // Scenes by name, one table.
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    // Deferred: the load happens at the start of the next frame.
    void loadScene(std::string_view name);
    // Loads at once (start-up and tests): unloads, builds, runs no frame.
    void loadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }

    // One drawn frame, in the order above. `maxSteps` lets a host that must stop at
    // an exact simulation step (a run of --frames N) cut the last drawn frame short.
    // `draw` false leaves the picture out (a replay played faster than it is shown).
    void frame(int maxSteps = kMaxStepsPerFrame, bool draw = true);
    // A drawn frame without a step: the platform's events, the UI's answers to them and
    // a picture of the world as it stands. The match does not move (a paused replay).
    void idleFrame();
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    // At the end of a run: waits, at most `seconds` of real time and running no frame,
    // for the requests already on the wire and hands their answers over as a frame
    // would, so a score sent in the last moments still reaches the ranking. A request
    // waiting to be tried again is not sent again. Returns whether nothing is left on
    // the wire.
    bool settleRequests(double seconds);

    // The screen's shape changed (a window resized or turned): heard in step 1, after
    // the platform's events and before the UI delivers the pointer, so layouts and the
    // camera already fit the new shape when this frame's taps are hit-tested. Sizes
    // are screen pixels. A scene built later reads the size itself; nothing is heard
    // for the size the engine starts with.
    int addScreenSizeListener(Ref<Component> owner, std::function<void(int width, int height)> fn) {
        return screenSizeListeners_.add(std::move(owner), std::move(fn));
    }
    void removeScreenSizeListener(int id) { screenSizeListeners_.remove(id); }

    // Where the running step stands: between steps, taking its input (the step-start
    // listeners, the input hooks and the UI's events of step 1), or past it. What a
    // player does counts from the step it is taken in; a replay records it so.
    enum class StepPhase { Between, Input, Running };
    StepPhase stepPhase() const { return phase_; }

    // Heard at the very start of every step, before the input hooks, with the state the
    // last step left: the match's own bookkeeping (its replay's digests and actions).
    int addStepStartListener(Ref<Component> owner, std::function<void()> fn) {
        return stepStartListeners_.add(std::move(owner), std::move(fn));
    }
    void removeStepStartListener(int id) { stepStartListeners_.remove(id); }

    // Runs inside step 8 of the last step of each drawn frame (screen capture, tools).
    void addEndOfFrameHook(std::function<void(Engine&)> hook) { endOfFrameHooks_.push_back(std::move(hook)); }
    // Runs in every step, after input is read and before the UI delivers it (scripts,
    // bots): what it feeds is acted on in simulation time, whatever the speed.
    void addInputHook(std::function<void(Engine&)> hook) { inputHooks_.push_back(std::move(hook)); }

private:
    void doLoad(const std::string& name);
    void noticeScreenSize();
    void step(bool first, bool last, bool draw);

    EngineOptions options_;
    // Destroyed last: objects going away may still reach the instances and events.
    Context context_;
    Log log_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Ads> ads_ = std::make_unique<Ads>();
    std::unique_ptr<ShareSheet> shareSheet_ = std::make_unique<ShareSheet>();
    ServiceConfig services_;
    // Declared before the scene: destroyed after it, so objects going away may still
    // cancel their requests. The database goes before the HTTP client it sends through.
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<database::Database> database_;
    std::unique_ptr<database::Outbox> outbox_;  // goes before the database it sends through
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
    Listeners<> stepStartListeners_;
    StepPhase phase_ = StepPhase::Between;
    int screenWidth_ = 0, screenHeight_ = 0;  // as last announced
};

}  // namespace engine
