// SPDX-License-Identifier: MIT
// zamborel-server: the ranking service as a program of its own, for a shared ranking on
// a machine of one's choosing, and for tests of the game against a real service.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/version.h"
#include "server/keys.h"
#include "server/service.h"

namespace {

namespace fs = std::filesystem;

// The file names, environment variables and exit codes here are spelled out again in main and
// defaultDataDir: a change there has to be made in this text by hand.
const char* const kFooter = R"(Files (in DATA, made owner-only when missing):
  DATA/ranking.sqlite3    the ranking's database
  DATA/page-keys.json     with --web: the keys the page is handed, made once and kept
  DATA is --data-dir, else $XDG_DATA_HOME/zamborel-server, else
  ~/.local/share/zamborel-server (/var/lib/zamborel under the systemd unit).

Environment:
  ZAMBOREL_RANKING_SECRET       the database secret, when --secret is not given
  ZAMBOREL_LEADERBOARD_API_KEY  the leaderboard API key, when --api-key is not given
  HOME, XDG_DATA_HOME           where the default data folder is

Exit codes:
  0    stopped by SIGINT or SIGTERM
  1    cannot listen, or the data folder or its database cannot be opened
  2    a bad command line, or no secret to check requests with)";

// The user's data folder for the service, as the game finds its own; empty with neither
// variable set.
std::string defaultDataDir() {
    // A variable that is set but empty counts as unset, so an empty XDG_DATA_HOME falls through to
    // HOME. With only HOME=/home/u the folder is /home/u/.local/share/zamborel-server.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "zamborel-server").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local/share/zamborel-server").string();
    // main turns the empty string into exit code 2, before any folder is made.
    return {};
}

}  // namespace

// Runs in an order the steps depend on: command line, environment, data folder, page keys,
// descriptor limit, signal mask, and only then the service with its threads. A step that fails
// returns its exit code before the later ones are reached.
int main(int argc, char** argv) {
    server::ServiceOptions options;
    std::string host = "127.0.0.1";
    std::string dataDir;
    int port = 0;
    bool quiet = false;

    CLI::App cli("The ZAMBOREL ranking service", "zamborel-server");
    cli.set_version_flag("--version", std::string("zamborel-server ") + engine::buildVersion(), "Show the version and exit");
    cli.add_option("--port", port, "Port to listen on; 0 takes a free one (printed at start)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--host", host, "Address to listen on (0.0.0.0 or :: for every interface)")->capture_default_str();
    cli.add_option("--data-dir", dataDir, "Folder of the service's database (default: the user's data folder)");
    // The options bound to fields of `options` are written there by the parse itself; those the
    // user leaves out keep the defaults of ServiceOptions.
    cli.add_option("--secret", options.secret,
                   "Database secret every request must carry (better: ZAMBOREL_RANKING_SECRET, which other users "
                   "of the machine cannot read from the process list)");
    cli.add_option("--api-key", options.apiKey,
                   "API key of the leaderboard requests (better: ZAMBOREL_LEADERBOARD_API_KEY)");
    cli.add_option("--board-id", options.boardId, "Id of the one leaderboard served")->capture_default_str();
    cli.add_option("--web", options.webFolder,
                   "Also serve the browser build's page from this folder (make web: build/web), on the same "
                   "address as the ranking; the page gets keys of its own, made once and kept in the data "
                   "folder (page-keys.json), so the secret and API key become optional")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--keep-best", options.keepBest,
                   "Records kept per map of the ranking (and per leaderboard board): the best ones stay")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cli.add_option("--records-per-minute", options.recordsPerMinute,
                   "New records one client address may store per minute (429 after); 0: no limit")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    cli.add_option("--trust-proxy", options.trustedProxies,
                   "Address of a reverse proxy of yours in front of this server (repeatable): requests from it are "
                   "counted against the client it names last in X-Forwarded-For");
    cli.add_option("--workers", options.threads, "Threads that run requests once they are read whole")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    cli.add_option("--max-connections-per-address", options.http.maxPerAddress,
                   "Connections one client address may hold open at once (one more is answered 503)")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cli.add_flag("--quiet", quiet, "Do not log each request");
    cli.footer(kFooter);
    // CLI11 reports --help and --version by throwing as well, with types derived from ParseError:
    // their handlers must stay ahead of the general one, or both would end as errors with code 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // A message of several lines is joined into one, so that the error stays a single line on
        // stderr.
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        std::cerr << "zamborel-server: " << what << " (see --help)\n";
        return 2;
    }
    // The environment is read only after the parse, and only for what is still empty: a value on
    // the command line wins over the variable.
    if (options.secret.empty())
        if (const char* s = std::getenv("ZAMBOREL_RANKING_SECRET")) options.secret = s;
    if (options.apiKey.empty())
        if (const char* s = std::getenv("ZAMBOREL_LEADERBOARD_API_KEY")) options.apiKey = s;
    // With --web the operator's secret may stay empty: sameSecret refuses an empty expected value,
    // so requests then pass with the page's key alone.
    if (!options.webFolder.empty()) {
        // The page's keys are made (or read) once the data folder is there, below.
    } else if (options.secret.empty()) {
        std::cerr << "zamborel-server: no secret: give --secret or ZAMBOREL_RANKING_SECRET\n";
        return 2;
    } else if (options.apiKey.empty()) {
        // Only a warning, since the database requests need the secret and not this key. A
        // leaderboard request is answered with code -2 as long as neither key is set.
        std::cerr << "zamborel-server: no API key: the leaderboard requests will all be refused\n";
    }

    if (dataDir.empty()) dataDir = defaultDataDir();
    if (dataDir.empty()) {
        std::cerr << "zamborel-server: no HOME or XDG_DATA_HOME: give --data-dir\n";
        return 2;
    }
    {
        // The database holds every player's name: the folder is the operator's alone.
        std::error_code ec;
        // The umask belongs to the whole process, so it is changed while there is still one thread
        // and put back right after. A folder made here gets 0777 without 077, that is 0700.
        const mode_t old = ::umask(077);
        fs::create_directories(dataDir, ec);
        ::umask(old);
        // create_directories reports no error for a folder that already exists. When it did fail,
        // the || stops before is_directory, which would otherwise overwrite `ec` and lose the
        // reason printed below.
        if (ec || !fs::is_directory(dataDir, ec)) {
            std::cerr << "zamborel-server: cannot make the data folder " << dataDir
                      << (ec ? ": " + ec.message() : std::string(": not a folder")) << "\n";
            return 1;
        }
    }
    options.databaseFile = (fs::path(dataDir) / "ranking.sqlite3").string();
    if (!options.webFolder.empty()) {
        // The page's keys, the operator's (if any) staying with the operator: made once
        // and kept in the data folder, so a restart leaves every open page working.
        std::string error, warning;
        const server::KeptKeys page =
            server::loadOrMakeKeys((fs::path(dataDir) / "page-keys.json").string(), error, warning);
        // An error means there are no usable keys and ends the program; a warning comes with keys
        // that work, for instance ones that could not be written and last for this run only.
        if (!error.empty()) {
            std::cerr << "zamborel-server: " << error << "\n";
            return 1;
        }
        if (!warning.empty()) std::cerr << "zamborel-server: " << warning << "\n";
        options.pageSecret = page.secret;
        options.pageApiKey = page.apiKey;
    }

    // Every connection is a descriptor: as many as the system lets this process have,
    // or the connection cap would be the descriptor limit's usual 1024, less the rest.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges: 1024 of 4096
        // becomes 4096. The result is not checked, because a refusal just leaves the old limit in
        // force.
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    // The service's threads inherit this mask; the main thread waits for the signals.
    sigset_t stopSignals;
    // This must come before the service starts its threads: one left with SIGTERM unblocked could
    // receive it, and the default action would end the process without stop(). A signal that
    // arrives during the start stays pending until sigwait takes it.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared outside the try block so that the mutex and the logger outlive the service, whose
    // workers call them until it has stopped.
    std::mutex logMutex;
    server::Service::Logger log;
    if (!quiet)
        log = [&logMutex](const std::string& line) {
            // Several workers log at once; the lock keeps the text of one line from mixing with
            // another's. With --quiet the logger stays empty, which Service tests before each
            // call.
            std::lock_guard lock(logMutex);
            std::cerr << line << '\n';
        };
    try {
        server::Service service(options, log);
        int bound = service.start(host, port);
        if (bound < 0) {
            std::cerr << "zamborel-server: cannot listen on " << host << ":" << port << "\n";
            return 1;
        }
        // Prints the port really bound, which is the only way to learn it with --port 0. std::endl
        // flushes, so a program reading this through a pipe gets the line at once.
        std::cout << "zamborel-server " << engine::buildVersion() << ": listening on http://" << host << ":" << bound
                  << " (data in " << dataDir << ")" << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Waits for the requests under way in the workers. The destructor calls stop() again,
        // which finds no server and returns.
        service.stop();
    } catch (const std::exception& e) {  // the store, or the web folder
        std::cerr << "zamborel-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
