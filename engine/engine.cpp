// SPDX-License-Identifier: MIT
#include "engine/engine.h"
#include "engine/startup.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/physics.h"
#include "engine/ui.h"

namespace engine {

namespace {
// Per thread, so engines on different threads never see each other: the innermost
// engine at work, and every engine alive here, oldest first.
thread_local Engine* t_running = nullptr;
thread_local std::vector<Engine*> t_alive;
}  // namespace

Engine* Engine::running() {
    if (t_running) return t_running;
    return t_alive.empty() ? nullptr : t_alive.back();
}

// Scopes nest: each keeps the pointer it found and the destructor puts it back, so when engine B
// runs a frame inside engine A's, running() answers B and then A again.
Engine::Running::Running(Engine& engine) : previous_(t_running) { t_running = &engine; }

Engine::Running::~Running() { t_running = previous_; }

Context& contextOf(Engine& engine) { return engine.context(); }
Engine* runningEngine() { return Engine::running(); }
Engine& engineOf(const Component& component) { return component.engine(); }

Context::~Context() { clear(); }

// Each slot leaves the list before its value is destroyed, and the loop looks at the list afresh
// each turn. A destructor that reaches back into the context thus never finds its own dying slot,
// and a slot it adds is destroyed too. The newest go first, so a value may still use older ones
// while it ends.
void Context::clear() {
    while (!slots_.empty()) {
        Slot s = slots_.back();
        slots_.pop_back();
        s.destroy(s.value);
    }
}

Engine::Engine(EngineOptions options, std::unique_ptr<Platform> platform)
    : options_(std::move(options)), platform_(platform ? std::move(platform) : std::make_unique<Platform>()) {
    // Set before the settings are made, as they are given this log and may write to it.
    log_.setEcho(options_.echoLog);
    settings_ = options_.settingsFile.empty() ? std::make_unique<Settings>(log_)
                                              : std::make_unique<Settings>(log_, options_.settingsFile);
    random_.reseed(options_.seed);
    physics_ = std::make_unique<PhysicsWorld>(*this);
    ui_ = std::make_unique<UiSystem>(*this);
    scene_ = std::make_unique<Scene>(*this);
    screenWidth_ = platform_->screenWidth();
    screenHeight_ = platform_->screenHeight();
    // Last, so a constructor that throws leaves no dangling pointer in the list.
    t_alive.push_back(this);
}

Engine::~Engine() {
    {
        // Handlers run by the teardown find this engine through running(). The block closes before
        // the engine leaves t_alive, so t_running no longer points here by then.
        Running running(*this);
        // Objects go first: their onDestroy may still reach physics, UI, audio and the
        // instances; then what the game kept in the context.
        scene_->unloadAll(true);
        scene_.reset();
        context_.clear();
        ui_.reset();
        physics_.reset();
        outbox_.reset();
        database_.reset();
        http_.reset();
    }
    assert(std::find(t_alive.begin(), t_alive.end(), this) != t_alive.end() && "an engine ends on its own thread");
    std::erase(t_alive, this);
}

HttpClient& Engine::http() {
    // frame() tests the pointer instead of calling this, so a game that never asks for HTTP never
    // makes a client.
    if (!http_) http_ = warnOnceWhenUnreachable(makeDefaultHttpClient(), log());
    return *http_;
}

void Engine::setHttp(std::unique_ptr<HttpClient> http) {
    // The database sends through the client it was made with: swap them together.
    outbox_.reset();
    // The next database() or outbox() call builds them again on the new client; references handed
    // out earlier are dead after this.
    database_.reset();
    http_ = std::move(http);
}

database::Database& Engine::database() {
    if (!database_)
        database_ = std::make_unique<database::Database>(http(), [this] { return time_.unscaledTime; });
    return *database_;
}

// Asking for the outbox also makes the database and the HTTP client. The target is read from
// services_ whenever the lambda is called, so it follows later changes there.
database::Outbox& Engine::outbox() {
    if (!outbox_)
        outbox_ = std::make_unique<database::Outbox>(
            database(), log_,
            [this] { return database::Outbox::Target{services_.rankingDatabaseUrl, services_.rankingDatabaseSecret}; },
            options_.outboxFile);
    return *outbox_;
}

// NaN fails the comparison and so becomes 0 as well.
void Engine::setTimeScale(float scale) { time_.timeScale = scale > 0.0f ? scale : 0.0f; }

int Engine::stepsPerFrame() const {
    const float scale = time_.timeScale;
    // Negated so that NaN also ends here, since time() lets callers write the scale without
    // setTimeScale().
    if (!(scale >= 1.0f)) return 1;
    // Compared before converting, so an infinite scale cannot reach the conversion.
    if (scale >= static_cast<float>(kMaxStepsPerFrame)) return kMaxStepsPerFrame;
    // Halves round up: 2.5 gives 3 steps, while 1.4 gives one full step, the same speed as scale
    // 1.
    return static_cast<int>(std::lround(scale));
}

// A name registered twice keeps the later builder.
void Engine::registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::hasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> out;
    for (auto& [name, builder] : scenes_) out.push_back(name);
    return out;
}

void Engine::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log_.error("no scene named '" + std::string(name) + "'");
        return;
    }
    // A second request before the next step replaces the first, so only the last one is loaded.
    pendingScene_ = std::string(name);
}

void Engine::loadSceneNow(std::string_view name) {
    Running running(*this);
    if (!hasScene(name)) {
        log_.error("no scene named '" + std::string(name) + "'");
        return;
    }
    // Drops an earlier deferred request, which would otherwise replace this scene in the next
    // step.
    pendingScene_.clear();
    doLoad(std::string(name));
}

void Engine::doLoad(const std::string& name) {
    scene_->unloadAll(false);
    // Changed between unloading and building: objects on their way out still read the old name,
    // the builder reads the new one.
    sceneName_ = name;
    // Not checked against end(): both callers pass names that hasScene() accepted, and no method
    // removes a scene.
    auto it = scenes_.find(name);
    scene_->beginBuild();
    it->second(*this);
    scene_->endBuild();
    log_.info("scene '" + name + "' loaded");
    startup::mark("scene '" + name + "' built");
}

void Engine::noticeScreenSize() {
    int w = platform_->screenWidth(), h = platform_->screenHeight();
    if (w == screenWidth_ && h == screenHeight_) return;
    screenWidth_ = w;
    screenHeight_ = h;
    screenSizeListeners_.invoke(w, h);
}

void Engine::frame(int maxSteps, bool draw) {
    Running running(*this);
    // The count is fixed here, so a scale changed during a step alters only the dt of later ones.
    // At scale 4 with maxSteps 3 this runs 3 steps; a maxSteps of 0 or less still runs one.
    const int steps = std::clamp(stepsPerFrame(), 1, std::max(1, maxSteps));
    if (draw) time_.drawnFrames += 1;
    time_.unscaledDeltaTime = kFrameSeconds;
    time_.unscaledTime += static_cast<double>(kFrameSeconds);

    // 0. Answers from outside, then what the platform gathered since the last drawn frame.
    if (http_) http_->pump();
    if (database_) database_->pump();
    if (outbox_) outbox_->pump();
    platform_->pollEvents(input_);
    // Three steps get (first, last) as (true, false), (false, false), (false, true); a single step
    // is both.
    for (int i = 0; i < steps; ++i) step(i == 0, i + 1 == steps, draw);
}

void Engine::idleFrame() {
    time_.drawnFrames += 1;
    time_.unscaledDeltaTime = kFrameSeconds;
    time_.unscaledTime += static_cast<double>(kFrameSeconds);
    if (http_) http_->pump();
    if (database_) database_->pump();
    platform_->pollEvents(input_);
    noticeScreenSize();
    input_.beginFrame();
    ui_->processInput();
    platform_->render(*this);
    platform_->pictureServed();
    for (auto& hook : endOfFrameHooks_) hook(*this);
}

bool Engine::settleRequests(double seconds) {
    Running running(*this);
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (http_ && http_->pending() > 0) {
        http_->pump();
        if (database_) database_->pump();
        if (http_->pending() == 0) break;
        // Tested after the pumps, so even a limit of 0 seconds hands over the answers that are
        // already in.
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Engine::step(bool first, bool last, bool draw) {
    // Fixed steps: a scale of 1 or more gives 1/60 s, 0 gives nothing (a paused step),
    // a scale between them a shorter step.
    time_.frameCount += 1;
    time_.deltaTime = kFrameSeconds * std::min(time_.timeScale, 1.0f);
    time_.time += static_cast<double>(time_.deltaTime);

    // 1. Input and UI events.
    phase_ = StepPhase::Input;
    stepStartListeners_.invoke();
    for (auto& hook : inputHooks_) hook(*this);
    noticeScreenSize();
    if (first) input_.beginFrame();
    else input_.continueFrame();
    ui_->processInput();
    phase_ = StepPhase::Running;

    // 2. A requested scene load; the new scene starts in this step.
    if (!pendingScene_.empty()) {
        std::string name;
        // Emptied before the load, so a loadScene() call made by the new scene's builder is kept
        // for the next step instead of being wiped.
        name.swap(pendingScene_);
        scene_->setLoadingInFrame(true);
        doLoad(name);
        scene_->setLoadingInFrame(false);
    }

    // 3. First frames.
    scene_->runStarts();

    // 4. Physics.
    if (time_.deltaTime > 0.0f) physics_->step(time_.deltaTime);

    // 5. Frame steps.
    scene_->runFrames();

    // 6. Routines.
    scene_->routines().resumeDue(time_.time, time_.frameCount);

    // 7. Render: one picture per drawn frame, of the state its last step left.
    if (last) {
        if (draw) {
            platform_->render(*this);
            platform_->pictureServed();
        }
        // Outside the draw test and once per drawn frame: sound keeps its normal pace at any time
        // scale and moves on even when no picture is made.
        platform_->audio().advance(kFrameSeconds);
    }

    // 8. End of frame.
    scene_->routines().resumeEndOfFrame(time_.time, time_.frameCount);
    if (last)
        for (auto& hook : endOfFrameHooks_) hook(*this);

    // 9. Destruction, last.
    scene_->flushDestroyed(time_.time);
    phase_ = StepPhase::Between;
}

}  // namespace engine
