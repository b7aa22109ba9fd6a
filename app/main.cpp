// SPDX-License-Identifier: MIT
#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/app.h"
#include "app/options.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures come and go in a long match (turned copies, textures, text). glibc raises
    // its threshold for mapping a large block each time such a block is freed, and the
    // blocks it then keeps in its heap are seldom given back: a window's resident size
    // climbed in steps for half an hour. A fixed threshold maps every block of 128 KiB
    // or more on its own, so a freed picture goes back to the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    app::AppOptions options;
    app::ParseOutcome parsed = app::parseCommandLine(argc, argv, options);
    if (!parsed.proceed) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << (parsed.exitCode == 0 ? "" : "\n");
        return parsed.exitCode;
    }
    app::App game(std::move(options));
    return game.run();
}
