#!/bin/bash
# Resident memory over a long bot match: the peak, and the curve sampled from
# /proc/PID/status while the match runs headless as fast as it goes.
#   bench/match_memory.sh [SCENE] [FRAMES] [PROGRAM]
#   bench/match_memory.sh Scene01 216000 build/release/zamborel
# Prints one line per tenth of the run (seconds, VmRSS in MB) and the peak (VmHWM,
# which the kernel keeps, so a spike between two samples still counts). The start-up
# cache goes to a fresh folder (a first launch, the dearer start); with
# MATCH_CACHE_DIR=DIR it is DIR's, kept from run to run (a later launch).
set -euo pipefail

scene=${1:-Scene01}
frames=${2:-216000}
program=${3:-build/release/zamborel}
[ -x "$program" ] || { echo "match_memory: no program at $program (make release first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache=${MATCH_CACHE_DIR:-$work}
mkdir -p "$cache"
"$program" --headless --scene "$scene" --bot --seed 1 --frames "$frames" \
  --data-dir "$work" --cache-dir "$cache" --report "$work/report.json" >"$work/log" 2>&1 &
pid=$!

samples="$work/samples"
: >"$samples"
peak=0
start=$(date +%s%N)
while kill -0 "$pid" 2>/dev/null; do
  if status=$(cat "/proc/$pid/status" 2>/dev/null); then
    rss=$(awk '/^VmRSS:/{print $2}' <<<"$status")
    hwm=$(awk '/^VmHWM:/{print $2}' <<<"$status")
    if [ -n "$rss" ]; then
      echo "$(( ($(date +%s%N) - start) / 1000000 )) $rss" >>"$samples"
      [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
    fi
  fi
  sleep 0.1
done
wait "$pid" || { echo "match_memory: the match failed:" >&2; tail -n 5 "$work/log" >&2; exit 1; }

echo "$scene, $frames frames, bot, seed 1: $(grep -o '"gameOver": [a-z]*' "$work/report.json" || true)"
awk -v n="$(wc -l <"$samples")" '
  n > 0 && (NR == 1 || NR == n || NR % int((n + 9) / 10) == 0) { printf "  %7.1f s  %6.1f MB\n", $1 / 1000, $2 / 1024 }
' "$samples"
awk -v peak="$peak" 'BEGIN { printf "peak resident: %.1f MB\n", peak / 1024 }'
