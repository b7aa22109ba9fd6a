// SPDX-License-Identifier: MIT
#pragma once
// One run of the game as the program starts it: picks the back end, makes the engine
// with the player's settings, installs the content, loads the start scene, then runs
// frames until the window closes, the frame limit is reached or the script ends, and
// leaves the report and the screenshot behind.
//
// The loop is tick(): a host that owns the main loop (a browser calls back once per
// display frame) calls it with the time now; run() is the desktop's own loop around it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/config.h"
#include "app/options.h"
#include "content/assets.h"
#include "content/content.h"
#include "engine/engine.h"

namespace bot {
class Bot;
}
namespace replay {
class Player;
}
namespace match {
struct Replay;
}
namespace content {
class ReplayControls;
}

namespace app {

// $XDG_DATA_HOME/zamborel, else ~/.local/share/zamborel; empty when neither is known.
std::string defaultDataDir();
// $XDG_CONFIG_HOME/zamborel/config.json, else ~/.config/zamborel/config.json.
std::string defaultConfigFile();
// $XDG_CACHE_HOME/zamborel, else ~/.cache/zamborel; empty when neither is known.
std::string defaultCacheDir();

// Real time in, frames to run out: one per 1/60 s, at most kMaxCatchUp at once after
// a stall; time beyond that is dropped rather than chased.
class FramePacer {
public:
    static constexpr int kMaxCatchUp = 4;
    explicit FramePacer(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}
    int due(double now);
    double nextFrameAt() const { return next_; }

private:
    double frameSeconds_;
    double next_ = 0.0;
    bool started_ = false;
};

class LocalServices;

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the back end and loads the start scene. 0 when ready; otherwise the exit
    // code, with the reason already printed.
    int start();
    // Runs the frames due at `nowSeconds` (exactly one when unpaced; a script runs
    // whole). False once the run is over.
    bool tick(double nowSeconds);
    // Screenshot and report; returns the program's exit code.
    int finish();
    // start, tick until over (sleeping between paced frames), finish.
    int run();

    bool paced() const { return !options_.headless || options_.realtime; }
    double nextFrameAt() const { return pacer_.nextFrameAt(); }
    engine::Engine& engine() { return *engine_; }
    const Config& config() const { return config_; }

private:
    void oneFrame();
    bool over() const;
    // The replay named by --verify or --replay, read and checked; 0, or the exit code.
    int loadReplay(const std::string& file, match::Replay& out);
    void printVerdict() const;
    // One frame on the screen of a replay being watched, at the pace its controls ask.
    void viewOneFrame();
    bool writeReport();
    bool writeScreenshot();

    AppOptions options_;
    Config config_;
    content::ContentOptions contentOptions_;
    // The pictures and sounds, made on workers from the start (content/assets.h).
    std::unique_ptr<content::ArtMaking> art_;
    // The platform's log: made before the engine, which owns the platform, and kept
    // until after it. Lines reach the engine's log once there is one.
    engine::Log platformLog_;
    // Before the engine, so it outlives it: the engine's requests go first.
    std::unique_ptr<LocalServices> services_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<bot::Bot> bot_;
    std::unique_ptr<replay::Player> player_;
    engine::Ref<content::ReplayControls> controls_;  // --replay: the watcher's bar
    FramePacer pacer_;
    bool finished_ = false;
    bool firstFrameDone_ = false;
    int exitCode_ = 0;
    bool shotTaken_ = false;
    bool shotFailed_ = false;  // taken but not saved
    std::uint64_t seed_ = 0;   // the run's random seed, given or drawn
};

}  // namespace app
