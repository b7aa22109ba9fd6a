// SPDX-License-Identifier: MIT
#pragma once
// A stop asked of the whole program by SIGINT or SIGTERM. Signals are sent to the
// process, not to one engine, so this is one of the few process-wide services: the
// handler only notes the signal, and whoever runs the frames reads it between frames,
// so a run ends as a finished one does (report, screenshot, caches) instead of dying
// mid-frame.

namespace engine {

// From now on SIGINT and SIGTERM are noted instead of ending the program; a second one
// of either, while the run winds up, ends it the usual way. Nothing in the browser.
void catchStopSignals();
// The signal that asked to stop, 0 while none has (or none is caught).
int stopSignal();

}  // namespace engine
