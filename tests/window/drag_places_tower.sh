#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# In a real window (under Xvfb): a mouse drag from the pistol's shop slot onto free
# ground places a tower and charges its price. Usage: drag_places_tower.sh ZAMBOREL WORKDIR
set -u
program=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
# The game says on stderr when its first frame is on the screen: input or a screenshot
# before it would find nothing there.
export ZAMBOREL_TRACE_STARTUP=1

run() {
    "$program" --scene Scene01 --window 1280x720 --frames 1200 --data-dir "$work/data" \
        --report "$work/report.json" > "$work/game.log" 2>&1 &
    local pid=$!
    local wid=""
    # A loaded machine can take a while to start a sanitized build: wait up to 60 s.
    for _ in $(seq 1 600); do
        wid=$(xdotool search --name ZAMBOREL 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echo "no window appeared"; cat "$work/game.log"; kill $pid 2>/dev/null; return 1
    fi
    # Input before the battle is drawn would reach nothing: wait for its first frame.
    for _ in $(seq 1 600); do
        grep -q "first frame presented" "$work/game.log" && break
        sleep 0.1
    done
    sleep 0.5
    # From the pistol's slot to free ground left of the first bend, in small steps.
    xdotool mousemove --window "$wid" 96 646
    sleep 0.2
    xdotool mousedown 1
    for i in $(seq 1 12); do
        xdotool mousemove --window "$wid" $((96 + (160 - 96) * i / 12)) $((646 + (364 - 646) * i / 12))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    # Done: asked to close as a desktop would ask it, the game ends after the events
    # already sent and writes its report (--frames is only the limit if it hangs).
    sleep 0.3
    kill -TERM $pid
    wait $pid
}

run || exit 1
python3 - "$work/report.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print("report:", r)
ok = r.get("towersPlaced") == 1 and r.get("money") == 540
sys.exit(0 if ok else 1)
PY
