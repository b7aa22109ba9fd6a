// SPDX-License-Identifier: MIT
// The only translation unit that includes CLI11: it is slow to compile.
#include "app/options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "engine/version.h"

namespace app {

// Turns the command line into AppOptions and an outcome for the caller. declareOptions ties the
// options to fields of the caller's struct, and the parse writes straight into them, so after a
// refusal some may already be changed. The seed and the window size go through the two text
// parsers here, which leave their outputs alone on failure. What stops the parse is thrown, and
// parseCommandLine turns it into exit code 0 for help or version and 2 for a fault.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](std::string_view s, int& out) {
        const char* end = s.data() + s.size();
        auto [p, ec] = std::from_chars(s.data(), end, out);
        // from_chars stops quietly at the first character it cannot use, so the end check is what
        // refuses the height "720x2" in "1280x720x2". A minus sign does parse for an int, and the
        // lower bound then refuses it.
        return !s.empty() && ec == std::errc() && p == end && out >= 1 && out <= 16384;
    };
    int w = 0, h = 0;
    if (!number(std::string_view(text).substr(0, x), w) || !number(std::string_view(text).substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

bool parseSeed(const std::string& text, std::uint64_t& seed) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // 18446744073709551616, one past the largest seed, fails through ec, and "12a" through p,
    // which stops at the a. Leading zeros pass: "007" is 7.
    if (ec != std::errc() || p != end) return false;
    seed = v;
    return true;
}

// The parser keeps references into o, so o has to stay in place until the parse is over. A rule
// between two options needs the other one declared first; a name looked up too early makes CLI11
// throw, and this runs outside the try block of parseCommandLine.
void declareOptions(CLI::App& cli, AppOptions& o) {
    cli.add_flag("--headless", o.headless, "Run without a window, frames as fast as they go");
    cli.add_flag("--realtime", o.realtime, "Pace headless frames at 60 per second, as in the window");
    cli.add_flag("--autostart", o.autostart, "Press the start button of a battle in its first frame");
    cli.add_flag("--ads-debug", o.adsDebug, "Turn on the adverts' debug text (F7 / F8 preview them in a window)");
    auto* bot = cli.add_flag("--bot", o.bot, "Let a bot play, through pointer and text events only");
    cli.add_option("--bot-name", o.botName, "With --bot: the name the bot types and sends on the new-score panel")
        ->needs(bot);
    cli.add_flag("--fast", o.fast, "Keep fast-forward on while a round runs (the same match, twice as fast)");
    // The field's 0 means no limit and cannot be typed: the range is 1 to 1073741824.
    auto* frames = cli.add_option("--frames", o.frames, "Stop after N frames of game time (1/60 s each)")
                       ->check(CLI::Range(1, 1 << 30));
    cli.add_flag("--until-game-over", o.untilGameOver,
                 "Stop at the first game over of a battle (with --bot: once it has sent its score), with its "
                 "report; --frames still stops a run sooner");
    cli.add_option("--scene", o.scene, "Start scene")->capture_default_str();
    cli.add_option_function<std::string>(
           "--seed",
           [&o](const std::string& text) {
               if (!parseSeed(text, o.seed)) {
                   // A long text is cut to 37 characters and three dots, 40 in all; one of exactly
                   // 40 is shown whole.
                   std::string shown = text.size() > 40 ? text.substr(0, 37) + "..." : text;
                   throw CLI::ValidationError("--seed", "expected a whole number from 0 to 18446744073709551615, got '" +
                                                            shown + "'");
               }
               // Tells --seed 0 apart from no seed, as the field is 0 in both cases.
               o.seedGiven = true;
           },
           "Random seed, 0 to 2^64-1, for a run that repeats (default: a fresh one each launch)")
        ->type_name("N");
    cli.add_option("--data-dir", o.dataDir, "Folder of the player's data (settings.json)");
    cli.add_option("--game-data", o.gameDataDir, "Folder of the game's data (maps/, weapons.json) in place of the installed one");
    cli.add_option("--cache-dir", o.cacheDir,
                   "Folder of the start-up cache (the painted art and maps) and of the shared screenshot "
                   "(default: the user's cache folder)");
    cli.add_option("--report", o.reportFile, "Write a JSON report of the run to FILE at exit");
    // excludes works both ways in CLI11, so --script with --frames is refused whichever comes
    // first.
    cli.add_option("--script", o.scriptFile, "Run a scenario script (implies --headless)")
        ->check(CLI::ExistingFile)
        ->excludes(frames);
    auto* verify = cli.add_option("--verify", o.verifyFile,
                                  "Re-play a replay headless as fast as it goes and say whether every digest and "
                                  "the outcome match (exit 0), or not (1); a bad file exits 2")
                       ->check(CLI::ExistingFile);
    auto* watch = cli.add_option("--replay", o.replayFile,
                                 "Watch a replay in the window (Space pauses, F, 4 and 8 speed it up, N jumps to the "
                                 "next round)")
                      ->check(CLI::ExistingFile)
                      ->excludes(verify);
    // --script, --autostart and --fast are found by name, so this loop has to stay below their
    // declarations.
    for (auto* replayed : {verify, watch}) replayed->excludes(bot)->excludes("--script")->excludes("--autostart")->excludes("--fast");
    cli.add_option("--screenshot", o.screenshotFile, "Save the last frame as a PNG");
    cli.add_option("--config", o.configFile, "JSON configuration file");
    cli.add_option_function<std::string>(
           "--window",
           [&o](const std::string& text) {
               if (!parseWindowSize(text, o.windowWidth, o.windowHeight))
                   throw CLI::ValidationError("--window", "expected WIDTHxHEIGHT such as 1280x720, got '" + text + "'");
           },
           "Window size, WIDTHxHEIGHT")
        ->type_name("WxH");
    // The names must match exactly: "GPU" is refused. The default shown in the help is captured
    // from o here, so a value set afterwards would not show.
    cli.add_option("--renderer", o.renderer,
                   "How the window draws: gpu, software, or auto (software where the only GL is a software rasterizer)")
        ->check(CLI::IsMember({"auto", "gpu", "software"}))
        ->capture_default_str();
}

// Plain text for the end of --help: nothing is derived from it, so a changed path, variable or
// exit code has to be changed here by hand. In the last line the first of the two closing brackets
// belongs to the text and the second ends the raw string. 130 and 143 are 128 plus the signal's
// number, 2 and 15.
const char* const kHelpFooter = R"(Files:
  DATA/settings.json           the player's settings and progress
  DATA/ranking.sqlite3         the local ranking (when no hosted one is configured)
  DATA/ranking-service.json    the local ranking's keys, readable by the owner only
  DATA/outbox.json             scores waiting to reach the ranking, sent at the next start
  DATA/replays/MAP.zbr         the last match played on each map (--verify, --replay)
  CACHE/art.cache, CACHE/map-*.cache
                               the painted art and maps, kept for the next launch
                               (safe to delete: painted anew)
  CACHE/shared img.png         the picture PARTILHAR shares
  CONFIG                       read, never written
  DATA is --data-dir, else $XDG_DATA_HOME/zamborel, else ~/.local/share/zamborel;
  CACHE is --cache-dir, else $XDG_CACHE_HOME/zamborel, else ~/.cache/zamborel;
  CONFIG is --config, else $XDG_CONFIG_HOME/zamborel/config.json, else
  ~/.config/zamborel/config.json (a broken file there is a warning, not a stop).

Environment:
  ZAMBOREL_RANKING_SECRET       the hosted ranking database's secret
  ZAMBOREL_LEADERBOARD_API_KEY  the hosted leaderboard's API key
  HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME
                                where the folders above are
  https_proxy, http_proxy, no_proxy
                                the proxy for a hosted ranking (never for this machine)
  ZAMBOREL_TRACE_STARTUP=1      times of the start-up's steps on stderr
  SDL_VIDEODRIVER, SDL_AUDIODRIVER
                                SDL's choice of display and sound device

Exit codes:
  0    done (the window closed, --frames reached, a script passed, a replay held)
  1    a failed check in a script, an output that could not be written, no window,
       a replay that does not hold (--verify)
  2    a bad command line, config or data file, or no font to write the game's texts;
       a replay that cannot be read, is damaged or was played on other game data
  130, 143
       a headless run stopped by SIGINT or SIGTERM (its report is written first))";

ParseOutcome parseCommandLine(int argc, const char* const* argv, AppOptions& options) {
    CLI::App cli("ZAMBOREL, a tower-defence game", "zamborel");
    declareOptions(cli, options);
    cli.set_version_flag("--version", std::string("zamborel ") + engine::buildVersion(), "Show the version and exit");
    cli.footer(kHelpFooter);
    try {
        // Help and version requests arrive as exceptions too, and both types derive from
        // ParseError: their handlers have to come first, or --help would end as a fault with exit
        // code 2.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {false, 0, cli.help()};
    } catch (const CLI::CallForVersion& e) {
        // main prints a message with exit code 0 as it is, so the line break is added here.
        return {false, 0, std::string(e.what()) + "\n"};
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        return {false, 2, "zamborel: " + what + " (see --help)"};
    }
    // Done after the parse, so it holds wherever the options stand on the line. --replay is left
    // out, as it plays in the window.
    if (!options.scriptFile.empty() || !options.verifyFile.empty()) options.headless = true;
    return {};
}

}  // namespace app
