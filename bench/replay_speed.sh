#!/bin/bash
# SPDX-License-Identifier: MIT
# How fast and how small replays are: a 30-minute bot match (108000 fixed steps) is
# recorded headless, then re-played by --verify on one core, REPEAT times.
#   bench/replay_speed.sh [SCENE] [SEED] [PROGRAM]
#   bench/replay_speed.sh Scene01 10 build/release/zamborel   (seed 10 plays to round 49)
# Prints the replay's size (in all and per minute of play), the round the match
# reached, and for each re-play the wall seconds, the fixed steps per second and
# the peak memory. REPLAY_STEPS sets the match's length, REPEAT the re-plays (3),
# REPLAY_CORE the core they are pinned to (the last one).
set -euo pipefail

scene=${1:-Scene01}
seed=${2:-10}
program=${3:-build/release/zamborel}
steps=${REPLAY_STEPS:-108000}
repeat=${REPEAT:-3}
core=${REPLAY_CORE:-$(($(nproc) - 1))}
[ -x "$program" ] || { echo "replay_speed: no program at $program (make release first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --headless --scene "$scene" --bot --seed "$seed" --frames "$steps" \
  --data-dir "$work/data" --cache-dir "$work/cache" --report "$work/report.json" >"$work/log" 2>&1
file=$work/data/replays/$scene.zbr
bytes=$(stat -c %s "$file")
minutes=$(awk -v s="$steps" 'BEGIN { printf "%.1f", s / 3600 }')
round=$(sed -n 's/.*"round": \([0-9]*\).*/\1/p' "$work/report.json" | head -n 1)
echo "$scene seed $seed: $steps steps ($minutes minutes of play), up to round $round"
awk -v b="$bytes" -v m="$minutes" 'BEGIN { printf "replay: %d bytes, %.0f bytes a minute of play\n", b, b / m }'
for i in $(seq "$repeat"); do
  /usr/bin/time -f "%e %M" -o "$work/time" taskset -c "$core" "$program" --verify "$file" >"$work/verdict" 2>/dev/null ||
    { echo "replay_speed: the replay does not hold:"; cat "$work/verdict"; exit 1; }
  read -r seconds kb <"$work/time"
  awk -v i="$i" -v s="$seconds" -v n="$steps" -v kb="$kb" \
    'BEGIN { printf "verify %d: %.2f s, %.0f steps a second, %.0f MB at most\n", i, s, n / s, kb / 1024 }'
done
