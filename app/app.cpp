// SPDX-License-Identifier: MIT
#include "app/app.h"

#include "app/desktop_habits.h"
#include "app/services.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>
#include <thread>

#include "battle/game_manager.h"
#include "battle/rounds.h"
#include "bot/bot.h"
#include "content/art.h"
#include "content/assets.h"
#include "content/content.h"
#include "content/map_data.h"
#include "content/overlays.h"
#include "content/replay_view.h"
#include "engine/data_reader.h"
#include "engine/file_io.h"
#include "engine/image_io.h"
#include "engine/page_share.h"
#include "engine/platform/fonts.h"
#include "engine/platform/platforms.h"
#include "engine/script.h"
#include "engine/share_panel.h"
#include "engine/startup.h"
#include "engine/stop_signal.h"
#include "engine/texts.h"
#include "engine/ui.h"
#include "engine/version.h"
#include "match/match_journal.h"
#include "match/replay_record.h"
#include "replay/player.h"

namespace app {

namespace fs = std::filesystem;

// ---- where things are ------------------------------------------------------------

namespace {
std::string underHome(const char* xdgVariable, const char* homeRelative, const char* leaf) {
    const char* xdg = std::getenv(xdgVariable);
    if (xdg && *xdg) return (fs::path(xdg) / "zamborel" / leaf).string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / homeRelative / "zamborel" / leaf).string();
    return {};
}
}  // namespace

std::string defaultDataDir() {
    std::string dir = underHome("XDG_DATA_HOME", ".local/share", "");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string defaultConfigFile() { return underHome("XDG_CONFIG_HOME", ".config", "config.json"); }

std::string defaultCacheDir() {
    std::string dir = underHome("XDG_CACHE_HOME", ".cache", "");
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// ---- pacing -----------------------------------------------------------------------

int FramePacer::due(double now) {
    if (!started_) {
        started_ = true;
        next_ = now;
    }
    int n = 0;
    while (now >= next_ && n < kMaxCatchUp) {
        ++n;
        next_ += frameSeconds_;
    }
    // Still behind after the catch-up: the rest of the stall is dropped, so the game
    // slows down for a moment instead of racing through it.
    if (now >= next_) next_ = now + frameSeconds_;
    return n;
}

// ---- the run ----------------------------------------------------------------------

App::App(AppOptions options) : options_(std::move(options)), services_(std::make_unique<LocalServices>()) {}

App::~App() {
    // The engine (and with it the platform) goes before the log the platform writes to,
    // and its requests before the local service they may be talking to.
    engine_.reset();
    services_.reset();
}

namespace {

// The folder a file is to be written into must be there before a long run starts.
std::string checkOutputFile(const char* flag, const std::string& file) {
    if (file.empty()) return {};
    fs::path folder = fs::path(file).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::string(flag) + " " + file + ": there is no folder " + folder.string() + " to write it in";
    if (fs::is_directory(file, ec)) return std::string(flag) + " " + file + ": is a folder";
    return {};
}

}  // namespace

int App::start() {
    // The system's fonts are looked up meanwhile (fontconfig reads its caches of every
    // font folder): wanted only once the platform opens.
    std::future<engine::platform::FontSearch> fontSearch =
        content::art::aside([] { return engine::platform::findFonts(); });
    // Everything that can refuse the run is checked before a window opens.
    std::string configWarning;
    if (!options_.configFile.empty()) {
        if (std::string err = loadConfig(options_.configFile, config_); !err.empty()) {
            std::cerr << "zamborel: " << err << "\n";
            return 2;
        }
    } else if (std::string file = defaultConfigFile(); !file.empty()) {
        // No file is the usual case and says nothing; anything else there is the player's
        // own, and a broken one is worth a word but not worth refusing to play.
        std::error_code ec;
        if (fs::symlink_status(file, ec).type() != fs::file_type::not_found) {
            if (std::string err = loadConfig(file, config_); !err.empty())
                configWarning = err + "; the game goes on with the default config";
        }
    }
    applyEnvironment(config_, [](const char* name) -> const char* { return std::getenv(name); });

    contentOptions_.dataDir = options_.gameDataDir;
    contentOptions_.menuLinkUrl = config_.menuLinkUrl;
    contentOptions_.shareStoreLink = config_.shareStoreLink;
#ifdef __EMSCRIPTEN__
    // Without a store listing, a share from a page points to the page: the game's link.
    if (contentOptions_.shareStoreLink.empty()) contentOptions_.shareStoreLink = pageAddress();
#endif
    try {
        contentOptions_.data = content::loadGameData(contentOptions_.dataDir);
    } catch (const engine::DataError& e) {
        std::cerr << "zamborel: " << e.what() << "\n";
        return 2;
    }
    for (auto [flag, file] : {std::pair{"--report", &options_.reportFile}, std::pair{"--screenshot", &options_.screenshotFile}}) {
        if (std::string err = checkOutputFile(flag, *file); !err.empty()) {
            std::cerr << "zamborel: " << err << "\n";
            return 2;
        }
    }

    // A replay watched or checked is someone's match, not the player's own: it reads and
    // writes none of the player's settings, progress or replays.
    const bool replaying = !options_.verifyFile.empty() || !options_.replayFile.empty();
    std::string dataDir = options_.dataDir.empty() ? defaultDataDir() : options_.dataDir;
    if (replaying) dataDir.clear();
    const std::string cacheDir = options_.cacheDir.empty() ? defaultCacheDir() : options_.cacheDir;
    engine::startup::mark("config and game data read");
    // The pictures and sounds are made (or read from the cache) on workers while the
    // window, the renderer and the sound device open here.
    art_ = std::make_unique<content::ArtMaking>(cacheDir);

    // A menu without its texts is no game: no usable face stops the start here.
    engine::platform::FontSearch fonts = fontSearch.get();
    if (!fonts.error.empty()) {
        std::cerr << "zamborel: " << fonts.error << "\n";
        return 2;
    }
    engine::startup::mark("fonts found");

    std::unique_ptr<engine::Platform> platform;
    if (options_.headless) {
        platform = engine::platform::makeHeadlessPlatform(options_.windowWidth, options_.windowHeight, platformLog_,
                                                          fonts.files);
    } else {
        engine::platform::WindowOptions w;
        w.width = options_.windowWidth;
        w.height = options_.windowHeight;
        w.drawing = options_.renderer == "gpu"        ? engine::platform::Drawing::Gpu
                    : options_.renderer == "software" ? engine::platform::Drawing::Software
                                                      : engine::platform::Drawing::Auto;
        w.fonts = fonts.files;
#ifdef __EMSCRIPTEN__
        platform = engine::platform::makeBrowserPlatform(w, platformLog_);
#else
        platform = engine::platform::makeWindowPlatform(w, platformLog_);
#endif
        if (!platform) {
            std::cerr << "zamborel: no window could open (no display?); --headless runs without one\n";
            return 1;
        }
    }

    engine::EngineOptions eo;
    // A seed of its own for every launch, so no two games play alike; --seed repeats one.
    seed_ = options_.seed;
    if (!options_.seedGiven) {
        std::random_device device;
        seed_ = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    eo.seed = seed_;
    eo.cacheDir = cacheDir;
    eo.dataDir = dataDir;
    if (!dataDir.empty()) {
        eo.settingsFile = (fs::path(dataDir) / "settings.json").string();
        eo.outboxFile = (fs::path(dataDir) / "outbox.json").string();
    }
    engine_ = std::make_unique<engine::Engine>(eo, std::move(platform));
    engine::startup::mark("engine made");
    // From here on the platform's lines go through the engine's log (echo, history).
    platformLog_.setEcho(false);
    engine::Log* engineLog = &engine_->log();
    platformLog_.addSink([engineLog](engine::LogLevel level, std::string_view text) { engineLog->write(level, text); });
    if (dataDir.empty() && !replaying) engine_->log().warning("no HOME or XDG_DATA_HOME: settings are kept in memory only");
    if (!replaying)
        engine_->log().info("random seed " + std::to_string(seed_) + (options_.seedGiven ? "" : " (--seed repeats it)"));
    if (!configWarning.empty()) engine_->log().warning(configWarning);
    if (options_.verifyFile.empty()) {
        std::string warning;
        std::string err = services_->setUp(config_, dataDir, engine_->services(), warning);
        if (!err.empty()) {
            std::cerr << "zamborel: " << err << "\n";
            return 2;
        }
        if (!warning.empty()) engine_->log().warning(warning);
        if (services_->port() > 0)
            engine_->log().info("ranking: the local service listens on 127.0.0.1:" + std::to_string(services_->port()));
        services_->attach(*engine_);
        // Scores an earlier run could not send go as soon as the first frame runs.
        engine_->outbox();
    }

    engine::startup::mark("services up");
    contentOptions_.art = art_->get(engine_->log());
    content::installContent(*engine_, contentOptions_);
    engine::startup::mark("content installed");
    if (auto badge = content::sprite(*engine_, "logo_badge"); badge && badge->image)
        engine_->platform().setIcon(*badge->image);
    if (!options_.headless && !replaying) {
        // The window shows its adverts and its share sheet (a page hands shares to the
        // browser); headless runs keep the recording ones, so a run's outcome never
        // waits on a tap.
        engine::OverlayStyle style = content::overlayStyle(*engine_);
        engine_->setAds(std::make_unique<engine::InGameAds>(*engine_, content::promotions(*engine_), style));
#ifdef __EMSCRIPTEN__
        engine_->setShareSheet(
            std::make_unique<engine::PageShareSheet>(*engine_, engine::platform::makeBrowserSharePage(), style));
#else
        engine_->setShareSheet(std::make_unique<engine::SharePanel>(*engine_, style));
#endif
    }
    engine_->ads().debug = options_.adsDebug;
#ifndef __EMSCRIPTEN__
    if (!options_.headless) addFullScreenKeys(*engine_);
#endif
    if (options_.autostart) {
        // Presses start once, in the first frame a battle's round controller is ready.
        engine_->addInputHook([done = false](engine::Engine& e) mutable {
            if (done) return;
            auto* rounds = e.scene().findFirst<battle::Rounds>();
            if (!rounds || !rounds->started() || !rounds->start) return;
            if (auto* button = rounds->start->get<engine::Button>()) button->click();
            done = true;
        });
    }
    if (options_.fast) {
        // Fast-forward from the first step a round runs at normal speed (also after a
        // later start press sets it back): the match must come out as at normal speed.
        engine_->addInputHook([](engine::Engine& e) {
            auto* rounds = e.scene().findFirst<battle::Rounds>();
            if (!rounds || !rounds->started() || !rounds->Generating() || !rounds->speed) return;
            if (e.timeScale() != 1.0f) return;
            if (auto* button = rounds->speed->get<engine::Button>()) button->click();
        });
    }
    if (options_.bot) {
        bot_ = std::make_unique<bot::Bot>(*engine_, options_.botName);
        bot_->attach();
    }
    if (!engine_->hasScene(options_.scene)) {
        std::string names;
        for (auto& n : engine_->sceneNames()) names += (names.empty() ? "" : ", ") + n;
        std::cerr << "zamborel: no scene named '" << options_.scene << "' (scenes: " << names << ")\n";
        return 2;
    }
    engine_->addEndOfFrameHook([this](engine::Engine& e) {
        if (options_.screenshotFile.empty() || shotTaken_ || !e.platform().pictureWanted()) return;
        shotTaken_ = writeScreenshot();
    });
    const std::string& replayFile = !options_.verifyFile.empty() ? options_.verifyFile : options_.replayFile;
    if (!replayFile.empty()) {
        match::Replay r;
        if (int code = loadReplay(replayFile, r)) return code;
        if (!engine_->hasScene(r.header.map)) {
            std::cerr << "zamborel: " << replayFile << ": a replay of a map this game does not have (" << r.header.map
                      << ")\n";
            return 2;
        }
        player_ = std::make_unique<replay::Player>(*engine_, std::move(r));
        player_->start();
        if (!options_.replayFile.empty()) controls_ = content::buildReplayControls(*engine_, std::string(engine::tr(engine::Tx::ReplayTitle)));
        return 0;
    }
    engine_->loadScene(options_.scene);
    return 0;
}

int App::loadReplay(const std::string& file, match::Replay& out) {
    std::string bytes;
    // Read as a whole and only as far as a replay can go: a pipe or a device named
    // here is refused, never waited on.
    if (const int error = engine::readFileWhole(file, bytes, match::kMaxReplayBytes); error != 0) {
        std::cerr << "zamborel: " << file << ": "
                  << (error == EFBIG ? "larger than any replay" : "cannot be read (" + std::string(std::strerror(error)) + ")")
                  << "\n";
        return 2;
    }
    match::DecodedReplay d = match::decodeReplay(bytes);
    if (!d.ok) {
        std::cerr << "zamborel: " << file << ": " << d.error << "\n";
        return 2;
    }
    if (d.replay.header.dataDigest != content::gameData(*engine_).digest) {
        char digests[64];
        std::snprintf(digests, sizeof digests, "%016llx, this game's %016llx",
                      static_cast<unsigned long long>(d.replay.header.dataDigest),
                      static_cast<unsigned long long>(content::gameData(*engine_).digest));
        std::cerr << "zamborel: " << file << ": played on other game data (version " << d.replay.header.gameVersion
                  << ", data " << digests << ")\n";
        return 2;
    }
    out = std::move(d.replay);
    return 0;
}

bool App::over() const {
    if (engine::stopSignal() != 0 || engine_->platform().quitRequested()) return true;
    if (player_ && !options_.verifyFile.empty() && player_->finished()) return true;
    if (options_.frames > 0 && engine_->time().frameCount >= static_cast<std::uint64_t>(options_.frames)) return true;
    // A bot first sends its score (or closes the panel); the report still shows the match.
    return options_.untilGameOver && content::gameOverReached(*engine_) && (!bot_ || bot_->gameOversDone() > 0);
}

void App::oneFrame() {
    if (options_.frames <= 0) {
        engine_->frame();
        return;
    }
    // The last drawn frame is cut to the steps still due, so a run ends on the very
    // step asked for whatever the speed; its picture is asked for before it.
    const std::uint64_t limit = static_cast<std::uint64_t>(options_.frames);
    const std::uint64_t done = engine_->time().frameCount;
    const std::uint64_t left = limit > done ? limit - done : 0;
    const int steps = static_cast<int>(std::min<std::uint64_t>(left, engine::Engine::kMaxStepsPerFrame));
    if (!options_.screenshotFile.empty() && left > 0 &&
        left <= static_cast<std::uint64_t>(engine_->stepsPerFrame()))
        engine_->platform().setPictureWanted(true);
    engine_->frame(std::max(1, steps));
}

bool App::tick(double nowSeconds) {
    if (finished_) return false;
    if (!options_.scriptFile.empty()) {
        engine::ScriptRunner runner(*engine_);
        engine::ScriptResult r = runner.runFile(options_.scriptFile);
        if (r.exitCode != 0) std::cerr << r.message << "\n";
        exitCode_ = r.exitCode;
        finished_ = true;
        return false;
    }
    int n = paced() ? pacer_.due(nowSeconds) : 1;
    for (int i = 0; i < n && !finished_; ++i) {
        engine_->platform().setFramesLeft(n - i);
        if (controls_) viewOneFrame();
        else oneFrame();
        if (!firstFrameDone_) {
            firstFrameDone_ = true;
            engine::startup::mark("first frame done");
        }
        finished_ = over();
    }
    return !finished_;
}

int App::finish() {
    int code = exitCode_;
    // The run ends the match being played: its replay is kept now (a page never gets
    // to destroy its engine).
    if (match::MatchJournal* journal = match::MatchJournal::of(*engine_)) journal->save();
    if (player_ && !options_.verifyFile.empty()) {
        printVerdict();
        code = player_->verdict().holds() ? 0 : 1;
    }
    // Said as a shell says it (128 + the signal), so a caller can tell a run that was
    // cut short from one that reached its end; the report is written all the same.
    if (const int stop = engine::stopSignal(); stop != 0) {
        engine_->log().info("stopped by signal " + std::to_string(stop));
        code = 128 + stop;
    }
    // A score sent or a ranking asked for in the last frames is not dropped at exit.
    if (!engine_->settleRequests(3.0)) engine_->log().warning("exit: some network requests got no answer in time and were dropped");
    if (const std::size_t waiting = engine_->outbox().waiting(); waiting > 0)
        engine_->log().warning("exit: " + std::to_string(waiting) + " score(s) not yet in the ranking" +
                               (engine_->outbox().persistent() ? " are kept and sent at the next start"
                                                               : " could not be kept (see above) and are lost"));
    if (!options_.reportFile.empty() && !writeReport()) code = code ? code : 1;
    if (!options_.screenshotFile.empty() && !shotTaken_) {
        // Runs that end on their own (a script, a closed window) have no known last
        // frame: one more frame is drawn for the picture.
        engine_->platform().setPictureWanted(true);
        engine_->frame();
        if (!shotTaken_) {
            std::cerr << "zamborel: no screenshot: nothing was drawn\n";
            code = code ? code : 1;
        }
    }
    if (shotFailed_) code = code ? code : 1;
    art_->settle(engine_->log());
    return code;
}

int App::run() {
    engine::startup::mark("main");
    // A window hears SIGINT and SIGTERM through SDL, as a close; a headless run here.
    if (options_.headless) engine::catchStopSignals();
    if (int code = start()) return code;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto now = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    while (tick(now())) {
        if (!paced()) continue;
        double wait = nextFrameAt() - now();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return finish();
}

namespace {
nlohmann::ordered_json toJson(const engine::Value& v) {
    struct Visitor {
        nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
        nlohmann::ordered_json operator()(bool b) const { return b; }
        nlohmann::ordered_json operator()(int i) const { return i; }
        nlohmann::ordered_json operator()(float f) const {
            if (!std::isfinite(f)) return nullptr;
            return static_cast<double>(f);
        }
        nlohmann::ordered_json operator()(const std::string& s) const { return s; }
        nlohmann::ordered_json operator()(const engine::Ref<engine::Object>& o) const {
            if (!o) return nullptr;
            return o->name();
        }
        nlohmann::ordered_json operator()(engine::Vec3 p) const { return {(*this)(p.x), (*this)(p.y), (*this)(p.z)}; }
        nlohmann::ordered_json operator()(engine::Color c) const {
            return {(*this)(c.r), (*this)(c.g), (*this)(c.b), (*this)(c.a)};
        }
    };
    return std::visit(Visitor{}, v);
}
}  // namespace

void App::viewOneFrame() {
    content::ReplayControls& c = *controls_;
    const replay::Verdict& v = player_->verdict();
    if (player_->finished() && !c.ended) {
        engine::Tx end = engine::Tx::ReplayEnded;
        if (!v.refused.empty()) end = engine::Tx::ReplayStopped;
        else if (v.firstMismatchStep || !v.outcomeMatches) end = engine::Tx::ReplayApart;
        c.showEnd(std::string(engine::tr(end)));
        if (!v.holds()) engine_->log().warning("replay: " + (v.refused.empty() ? std::string("the match parted from the recorded one") : v.refused));
    }
    if (c.jumpToRound > 0 && !player_->finished()) {
        // Played unseen in slices, so the window keeps answering while it runs.
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::milliseconds(25);
        auto round = [] { return battle::GameManager::instance ? battle::GameManager::instance->round : 0; };
        while (!player_->finished() && round() < c.jumpToRound && Clock::now() < until)
            engine_->frame(engine::Engine::kMaxStepsPerFrame, false);
        if (player_->finished() || round() >= c.jumpToRound) c.jumpToRound = 0;
        engine_->idleFrame();
        c.refresh();
        return;
    }
    if (c.paused || player_->finished()) {
        engine_->idleFrame();
        c.handleKeys(engine_->input());
        c.refresh();
        return;
    }
    for (int i = 0; i < c.speed && !player_->finished(); ++i)
        engine_->frame(engine::Engine::kMaxStepsPerFrame, i + 1 == c.speed);
}

void App::printVerdict() const {
    const match::Replay& r = player_->replay();
    const replay::Verdict& v = player_->verdict();
    const match::Outcome& o = v.finished ? v.replayed : r.outcome;
    std::cout << "map " << r.header.map << "\n"
              << "seed " << r.header.seed << "\n"
              << "game version " << (r.header.gameVersion.empty() ? "?" : r.header.gameVersion) << "\n"
              << "steps " << o.steps << " of " << r.outcome.steps << "\n"
              << "final round " << o.round << "\n"
              << "final score " << o.score << "\n"
              << "continues used " << int(o.videoContinues) << " video, " << int(o.fullContinues) << " full\n"
              << "hashes " << v.hashesMatched << " of " << v.hashesChecked << " match";
    if (v.firstMismatchStep) std::cout << " (first apart at step " << v.firstMismatchStep << ")";
    std::cout << "\n";
    if (!v.refused.empty()) std::cout << "refused: " << v.refused << "\n";
    if (v.finished && !v.outcomeMatches)
        std::cout << "the replay claims round " << r.outcome.round << ", score " << r.outcome.score << ", "
                  << r.outcome.steps << " steps, continues " << int(r.outcome.videoContinues) << " video and "
                  << int(r.outcome.fullContinues) << " full, " << (r.outcome.over ? "over" : "not over") << "\n";
    std::cout << (v.holds() ? "holds" : "does not hold") << "\n";
}

bool App::writeReport() {
    nlohmann::ordered_json j;
    j["scene"] = engine_->sceneName();
    j["frames"] = engine_->time().frameCount;
    j["drawnFrames"] = engine_->time().drawnFrames;
    j["seed"] = seed_;
    j["version"] = engine::buildVersion();
    for (auto& [key, value] : content::reportValues(*engine_)) j[key] = toJson(value);
    auto places = nlohmann::ordered_json::array();
    for (const ranking::LB_Entry& entry : content::reportRanking(*engine_))
        places.push_back({{"name", entry.name}, {"score", entry.score}});
    j["ranking"] = std::move(places);
    // Whole or not at all: a failure (a full disk) leaves an earlier report as it was.
    const std::string error = engine::writeFileReplacing(options_.reportFile, j.dump(2) + "\n", /*playerPath=*/true);
    if (!error.empty()) {
        std::cerr << "zamborel: cannot write the report: " << error << "\n";
        return false;
    }
    return true;
}

bool App::writeScreenshot() {
    engine::Image image;
    if (!engine_->platform().capture(image)) return false;
    if (std::string error; !engine::writePng(image, options_.screenshotFile, false, &error)) {
        std::cerr << "zamborel: cannot write the screenshot: " << error << "\n";
        shotFailed_ = true;
        return true;  // taken, though not saved: trying again each frame would not help
    }
    return true;
}

}  // namespace app
