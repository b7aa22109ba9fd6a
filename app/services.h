// SPDX-License-Identifier: MIT
#pragma once
// Where the game's ranking and hosted leaderboard live. A URL in the configuration
// names a hosted service; without one, the game runs the ranking service inside its own
// process on 127.0.0.1 (a free port), its database and its generated secrets in the data
// folder, so the ranking works on a machine with no network. The same clients talk to
// either.

#include <memory>
#include <string>

#include "engine/engine.h"

namespace server {
class Service;
}

namespace app {

struct Config;

// The local service's keys are made once and kept in the data folder
// (ranking-service.json, readable by its owner only): server/keys.h.

#ifdef __EMSCRIPTEN__
// The page's address, without its query or fragment: the game's own link in a browser.
std::string pageAddress();
#endif

class LocalServices {
public:
    LocalServices();
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // Fills `out` from the configuration, starting the local service for whichever of
    // the two has no URL. `dataDir` empty: the service keeps its data in memory. An
    // error (a board id that is not a number) stops the start; a service that cannot
    // start is a warning, and the ranking then stays empty.
    std::string setUp(const Config& config, const std::string& dataDir, engine::ServiceConfig& out,
                      std::string& warning);
    // The local service's port, -1 when none runs.
    int port() const;
    // Once the engine has its services: where a fresh secret comes from after a 401 (a
    // page asks its server for its configuration again; the desktop has no such source).
    void attach(engine::Engine& engine);

private:
    std::unique_ptr<server::Service> service_;
    // The page's own address, when the ranking is the page's own server's.
    std::string pageOrigin_;
};

}  // namespace app
