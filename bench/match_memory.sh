#!/bin/bash
# SPDX-License-Identifier: MIT
# Resident memory over a long bot match: the peak, and the curve sampled from
# /proc/PID/status while the match runs headless as fast as it goes.
#   bench/match_memory.sh [SCENE] [FRAMES] [PROGRAM]
#   bench/match_memory.sh Scene01 216000 build/release/zamborel
# Prints one line per tenth of the run (seconds, VmRSS in MB) and the peak (VmHWM,
# which the kernel keeps, so a spike between two samples still counts). The start-up
# cache goes to a fresh folder (a first launch, the dearer start); with
# MATCH_CACHE_DIR=DIR it is DIR's, kept from run to run (a later launch). With
# MATCH_WINDOW=1 the match plays in a window under Xvfb, paced at 60 frames a second
# as a player sees it (108000 frames: half an hour), drawn by the renderer the game
# chooses (MATCH_RENDERER=gpu or software forces one). MATCH_SAMPLES=FILE keeps every
# sample there (milliseconds, VmRSS in kB), for a curve minute by minute.
set -euo pipefail

scene=${1:-Scene01}
frames=${2:-216000}
program=${3:-build/release/zamborel}
[ -x "$program" ] || { echo "match_memory: no program at $program (make release first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=${MATCH_CACHE_DIR:-$work}
mkdir -p "$cache"
run=("$program" --headless)
if [ "${MATCH_WINDOW:-0}" = 1 ]; then
  run=(xvfb-run -a -s "-screen 0 1280x720x24" "$program" --renderer "${MATCH_RENDERER:-auto}")
fi
"${run[@]}" --scene "$scene" --bot --seed 1 --frames "$frames" \
  --data-dir "$work" --cache-dir "$cache" --report "$work/report.json" >"$work/log" 2>&1 &
pid=$!
if [ "${MATCH_WINDOW:-0}" = 1 ]; then
  # The game itself, not the xvfb-run around it.
  for _ in $(seq 300); do
    game=$(pgrep -P "$pid" -f -- "--bot --seed 1" || true)
    [ -z "$game" ] && for child in $(pgrep -P "$pid" || true); do game=$(pgrep -P "$child" -f -- "--bot --seed 1" || true); [ -n "$game" ] && break; done
    [ -n "$game" ] && break
    sleep 0.1
  done
  [ -n "$game" ] || { echo "match_memory: the game did not start" >&2; exit 1; }
  watched=$game
else
  watched=$pid
fi

samples="$work/samples"
: >"$samples"
peak=0
start=$(date +%s%N)
while kill -0 "$watched" 2>/dev/null; do
  if status=$(cat "/proc/$watched/status" 2>/dev/null); then
    rss=$(awk '/^VmRSS:/{print $2}' <<<"$status")
    hwm=$(awk '/^VmHWM:/{print $2}' <<<"$status")
    if [ -n "$rss" ]; then
      echo "$(( ($(date +%s%N) - start) / 1000000 )) $rss" >>"$samples"
      [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
    fi
  fi
  sleep 0.1
done
[ -n "${MATCH_SAMPLES:-}" ] && cp "$samples" "$MATCH_SAMPLES"
wait "$pid" || { echo "match_memory: the match failed:" >&2; tail -n 5 "$work/log" >&2; exit 1; }

echo "$scene, $frames frames, bot, seed 1: $(grep -o '"gameOver": [a-z]*' "$work/report.json" || true)"
awk -v n="$(wc -l <"$samples")" '
  n > 0 && (NR == 1 || NR == n || NR % int((n + 9) / 10) == 0) { printf "  %7.1f s  %6.1f MB\n", $1 / 1000, $2 / 1024 }
' "$samples"
awk -v peak="$peak" 'BEGIN { printf "peak resident: %.1f MB\n", peak / 1024 }'
