// SPDX-License-Identifier: MIT
#pragma once
// The program's command line: what a run was asked to do, before anything opens.
// declareOptions is the one place options are declared; a new flag goes there and
// into AppOptions, nowhere else.

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace app {

struct AppOptions {
    bool headless = false;  // no window; frames as fast as they run
    bool realtime = false;  // headless frames paced at 60 per second anyway
    int frames = 0;         // stop after this many simulation steps; 0: no limit
    bool untilGameOver = false;  // stop at a battle's first game over (a bot's: once it sent its score)
    std::string scene = "Menu";
    std::uint64_t seed = 0;
    bool seedGiven = false;    // without --seed each launch draws a fresh one
    std::string dataDir;       // the player's data folder; empty: the usual place
    std::string gameDataDir;   // the game's own data (maps, weapons); empty: beside the program
    std::string cacheDir;      // where a shared screenshot goes; empty: the usual place
    std::string reportFile;
    std::string scriptFile;  // implies headless
    std::string screenshotFile;
    std::string configFile;  // empty: the user's config folder, when a file is there
    int windowWidth = 1280, windowHeight = 720;
    bool autostart = false;  // press the round's start button in the first frame of a battle
    bool bot = false;        // a bot plays through the pointer
    std::string botName;     // what the bot sends its scores under; empty: it sends none
    bool fast = false;       // fast-forward pressed whenever a round runs at normal speed
    bool adsDebug = false;   // the advertising service's debug flag (its text on screen)
    std::string renderer = "auto";  // how a window draws: "auto", "gpu" or "software"
    std::string verifyFile;  // re-play a replay headless and say whether it holds (implies headless)
    std::string replayFile;  // watch a replay in the window
};

void declareOptions(CLI::App& cli, AppOptions& options);

struct ParseOutcome {
    bool proceed = true;  // false: exit now with exitCode (help shown, or a bad command line)
    int exitCode = 0;
    std::string message;  // one line for stderr, or the help text for stdout
};

ParseOutcome parseCommandLine(int argc, const char* const* argv, AppOptions& options);

// "1280x720" into width and height (each 1..16384); false when it is not that shape.
bool parseWindowSize(const std::string& text, int& width, int& height);
// Decimal digits only, 0 to 2^64 - 1; false for anything else (a sign, a blank, too big).
bool parseSeed(const std::string& text, std::uint64_t& seed);

}  // namespace app
