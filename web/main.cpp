// SPDX-License-Identifier: MIT
// The program in a browser page. The page turns its address (?scene=Scene01&seed=3)
// into a command line; the browser owns the loop and calls back once per display
// frame, and each callback runs the fixed frames due by then (App::tick paces them:
// several on a slow device, up to its catch-up cap, none when the display runs ahead).
//
// The player's data folder is kept in the browser's storage by the page: it is brought
// back before the game reads it and every file written there is stored at once.

#include <emscripten.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/options.h"
#include "engine/script.h"
#include "engine/version.h"

// clang-format off
// Defined by the page (page.js); each tells it where the game stands.
EM_JS(void, zb_storage_open, (const char* folder), { Module.zbPage.openStorage(UTF8ToString(folder)); });
EM_JS(void, zb_page_running, (), { Module.zbPage.running(); });
EM_JS(void, zb_page_failed, (const char* why), { Module.zbPage.failed(UTF8ToString(why)); });
EM_JS(void, zb_page_finished, (int code), { Module.zbPage.finished(code); });
EM_JS(void, zb_page_first_frame, (), { Module.zbPage.firstFrame(); });
EM_JS(void, zb_page_version, (const char* version), { Module.zbPage.version(UTF8ToString(version)); });
// clang-format on

namespace {

// Where the player's settings live in the page's file system.
constexpr const char* kPlayerFolder = "/player";
// An unpaced run (--headless) gives the page back after this long in each callback.
constexpr double kUnpacedSliceMs = 25.0;

std::unique_ptr<app::App> game;

void finish() {
    emscripten_cancel_main_loop();
    zb_page_finished(game->finish());
}

void onDisplayFrame() {
    static bool drawn = false;
    if (!drawn && game->engine().time().frameCount > 0) {
        drawn = true;
        zb_page_first_frame();
    }
    if (game->paced()) {
        if (!game->tick(emscripten_get_now() / 1000.0)) finish();
        return;
    }
    double until = emscripten_get_now() + kUnpacedSliceMs;
    while (emscripten_get_now() < until) {
        if (!game->tick(0.0)) {
            finish();
            return;
        }
    }
}

}  // namespace

// What the page's inspector may ask of the running game: lines of `print PATH` and
// `locate PATH` (see engine/script.h), answered from the frame last run. Commands that
// would run frames of their own are refused: the browser's loop runs the frames.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zb_inspect(const char* lines) {
    static std::string answer;
    // (A runner on an engine that has run no frame would run one itself.)
    if (!game || game->engine().time().frameCount == 0) return answer.assign("error: the game is not running").c_str();
    std::istringstream in(lines ? lines : "");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (!verb.empty() && verb != "print" && verb != "locate" && verb[0] != '#')
            return answer.assign("error: only print and locate lines, not '" + verb + "'").c_str();
    }
    std::ostringstream out;
    engine::ScriptRunner runner(game->engine());
    runner.setOutput(out);
    std::istringstream script(lines ? lines : "");
    engine::ScriptResult r = runner.run(script, "inspect");
    answer = r.exitCode == 0 ? out.str() : "error: " + r.message;
    return answer.c_str();
}

int main(int argc, char** argv) {
    zb_page_version(engine::buildVersion());
    app::AppOptions options;
    app::ParseOutcome parsed = app::parseCommandLine(argc, argv, options);
    if (!parsed.proceed) {
        zb_page_failed(parsed.message.c_str());
        return parsed.exitCode;
    }
    if (options.dataDir.empty()) options.dataDir = kPlayerFolder;
    zb_storage_open(options.dataDir.c_str());

    game = std::make_unique<app::App>(std::move(options));
    if (int code = game->start()) {
        zb_page_failed("the game could not start");
        return code;
    }
    game->engine().platform().keepScreenOn(true);
    zb_page_running();
    // 0: the browser's display rate; false: main returns and the page keeps running.
    emscripten_set_main_loop(onDisplayFrame, 0, false);
    return 0;
}
