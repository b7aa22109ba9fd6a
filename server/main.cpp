// zamborel-server: the ranking service as a program of its own, for a shared ranking on
// a machine of one's choosing, and for tests of the game against a real service.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <pthread.h>

#include "server/service.h"

namespace {

// 40 letters and digits from the system's random source.
std::string randomKey() {
    // 62 characters, so the indexes 0 to 61 reach each of them and never the terminating zero.
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<int> pick(0, 61);
    std::string key(40, 'A');
    for (char& c : key) c = kChars[pick(device)];
    return key;
}

}  // namespace

// Returns 0 after a stop by signal, 1 when the service cannot be set up or cannot listen, 2 when
// no secret is given and no web folder either; a parse that ends early returns CLI11's own code.
int main(int argc, char** argv) {
    server::ServiceOptions options;
    options.databaseFile = "zamborel-ranking.sqlite3";
    std::string host = "127.0.0.1";
    int port = 0;
    bool quiet = false;

    CLI::App cli("The ZAMBOREL ranking service", "zamborel-server");
    cli.add_option("--port", port, "Port to listen on; 0 takes a free one (printed at start)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cli.add_option("--host", host, "Address to listen on")->capture_default_str();
    cli.add_option("--db", options.databaseFile, "SQLite file of the service")->capture_default_str();
    cli.add_option("--secret", options.secret,
                   "Database secret every request must carry (better: ZAMBOREL_RANKING_SECRET, which other users "
                   "of the machine cannot read from the process list)");
    cli.add_option("--api-key", options.apiKey,
                   "API key of the leaderboard requests (better: ZAMBOREL_LEADERBOARD_API_KEY)");
    cli.add_option("--board-id", options.boardId, "Id of the one leaderboard served")->capture_default_str();
    cli.add_option("--web", options.webFolder,
                   "Also serve the browser build's page from this folder (make web: build/web), on the same "
                   "address as the ranking; the page gets keys of its own, made for the run, so the secret and "
                   "API key become optional")
        ->check(CLI::ExistingDirectory);
    cli.add_flag("--quiet", quiet, "Do not log each request");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help comes this way too: exit prints the help text and gives 0.
        return cli.exit(e);
    }
    // The environment only fills in what the command line left empty, so an option given there
    // wins.
    if (options.secret.empty())
        if (const char* s = std::getenv("ZAMBOREL_RANKING_SECRET")) options.secret = s;
    if (options.apiKey.empty())
        if (const char* s = std::getenv("ZAMBOREL_LEADERBOARD_API_KEY")) options.apiKey = s;
    if (!options.webFolder.empty()) {
        // Keys for this run's page; the operator's (if any) stay with the operator.
        options.pageSecret = randomKey();
        options.pageApiKey = randomKey();
    } else if (options.secret.empty()) {
        std::cerr << "zamborel-server: no secret: give --secret or ZAMBOREL_RANKING_SECRET\n";
        return 2;
    } else if (options.apiKey.empty()) {
        // Only a warning, since the database requests depend on the secret alone and still work.
        std::cerr << "zamborel-server: no API key: the leaderboard requests will all be refused\n";
    }

    // The service's threads inherit this mask; the main thread waits for the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to stand before the service starts its threads. sigwait needs the signals blocked, and a
    // thread that had them open could take SIGTERM with its default action, ending the process
    // without stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared outside the try block, so it outlives the service whose threads log through it; the
    // lock keeps their lines from mixing.
    std::mutex logMutex;
    server::Service::Logger log;
    // With --quiet the logger stays empty, which the service tests for before each call.
    if (!quiet)
        log = [&logMutex](const std::string& line) {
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
        // Prints the port really bound, which differs from `port` when that is 0. endl flushes, so
        // a program reading this through a pipe gets the line at once.
        std::cout << "zamborel-server: listening on http://" << host << ":" << bound << std::endl;
        int signal = 0;
        // A signal that came during the start is still pending and ends this wait immediately.
        sigwait(&stopSignals, &signal);
        service.stop();
    } catch (const std::exception& e) {  // the store, or the web folder
        std::cerr << "zamborel-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
