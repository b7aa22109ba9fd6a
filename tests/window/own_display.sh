#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a window test on an X server of its own, so that several run side by side. Xvfb
# picks a free display number itself (-displayfd); two started at the same moment can
# still pick the same one, so starts and stops take turns (a lock held until the server
# answers or is gone, not while the test runs).
# Usage: own_display.sh WIDTHxHEIGHT COMMAND [ARG...]
set -u
size=$1
shift
here=$(mktemp -d)
lock=${TMPDIR:-/tmp}/zamborel-xvfb-$(id -u).lock
xvfb=""
# A server on its way out still holds its number: it goes under the lock too.
stop() {
    if [ -n "$xvfb" ]; then
        exec 9>"$lock"
        flock 9
        kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
        exec 9>&-
    fi
    rm -rf "$here"
}
trap stop EXIT
exec 9>"$lock"
flock 9
# -noreset: an X server resets when its last client leaves (a game that quit, an xdotool
# call that looked for its window), and refuses the next one while it does.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$here/display" 2>"$here/xvfb.log" 9>&- &
xvfb=$!
for _ in $(seq 1 300); do
    [ -s "$here/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
# Answering, not only listening, before the next start may look for a free number.
if [ -s "$here/display" ]; then
    export DISPLAY=:$(head -n 1 "$here/display")
    timeout 20 xdotool getdisplaygeometry >/dev/null 2>&1 || echo "the X server on $DISPLAY does not answer" >>"$here/xvfb.log"
fi
exec 9>&-
if [ ! -s "$here/display" ] || grep -q "does not answer" "$here/xvfb.log"; then
    echo "Xvfb did not start:"; cat "$here/xvfb.log"; exit 1
fi
"$@"
rc=$?
if [ $rc -ne 0 ]; then
    kill -0 "$xvfb" 2>/dev/null || echo "the X server had stopped"
    echo "the X server's log:"; tail -n 20 "$here/xvfb.log"
fi
exit $rc
