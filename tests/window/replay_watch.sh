#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# In a real window (under Xvfb): a match recorded headless, watched with --replay at
# x1 and at x8 (the 8 key), comes to the same game over as the match itself: the same
# round, score, money, lives and kills. Usage: replay_watch.sh ZAMBOREL WORKDIR
set -u
program=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
# The game says on stderr when its first frame is on the screen: a key before it would
# reach nothing.
export ZAMBOREL_TRACE_STARTUP=1

"$program" --headless --script "$here/short_match.zbs" --data-dir "$work/played" --report "$work/played.json" \
    > "$work/played.log" 2>&1 || { echo "the match could not be played"; cat "$work/played.log"; exit 1; }
replay=$work/played/replays/Scene01.zbr
"$program" --verify "$replay" > "$work/verify.txt" 2>&1 || { echo "the replay does not hold"; cat "$work/verify.txt"; exit 1; }
steps=$(sed -n 's/^steps \([0-9]*\) of .*/\1/p' "$work/verify.txt")

watch() {
    local pace=$1
    "$program" --replay "$replay" --window 1280x720 --frames "$steps" --data-dir "$work/watch$pace" --report "$work/x$pace.json" \
        --screenshot "$work/x$pace.png" > "$work/x$pace.log" 2>&1 &
    local pid=$!
    local wid=""
    # A loaded machine can take a while to start a sanitized build: wait up to 60 s.
    for _ in $(seq 1 600); do
        wid=$(xdotool search --name ZAMBOREL 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echo "no window appeared"; cat "$work/x$pace.log"; kill $pid 2>/dev/null; return 1
    fi
    if [ "$pace" != 1 ]; then
        for _ in $(seq 1 600); do
            grep -q "first frame presented" "$work/x$pace.log" && break
            sleep 0.1
        done
        xdotool windowfocus --sync "$wid" 2>/dev/null
        xdotool key --window "$wid" "$pace"
    fi
    wait $pid
}

watch 1 || exit 1
watch 8 || exit 1
python3 - "$work" "$steps" <<'PY'
import json, sys
work, steps = sys.argv[1], int(sys.argv[2])
played = json.load(open(work + "/played.json"))
keys = ["round", "money", "lives", "score", "displayedScore", "gameOver", "finalScore", "enemiesKilled", "towersPlaced"]
ok = played["gameOver"] is True
for pace in ("1", "8"):
    watched = json.load(open(work + "/x" + pace + ".json"))
    for k in keys:
        if watched.get(k) != played.get(k):
            print(f"x{pace}: {k} is {watched.get(k)}, the match had {played.get(k)}")
            ok = False
    print(f"x{pace}: {watched['frames']} steps in {watched['drawnFrames']} drawn frames")
fast = json.load(open(work + "/x8.json"))
if fast["drawnFrames"] * 4 > steps:
    print("x8 drew", fast["drawnFrames"], "frames for", steps, "steps: the 8 key did not speed it up")
    ok = False
sys.exit(0 if ok else 1)
PY
