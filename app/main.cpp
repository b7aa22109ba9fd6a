// SPDX-License-Identifier: MIT
#include <iostream>

#include "app/app.h"
#include "app/options.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    app::ParseOutcome parsed = app::parseCommandLine(argc, argv, options);
    if (!parsed.proceed) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << (parsed.exitCode == 0 ? "" : "\n");
        return parsed.exitCode;
    }
    app::App game(std::move(options));
    return game.run();
}
