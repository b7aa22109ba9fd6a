#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a ZB_FUZZ build for a while, a few at a time, each on its own
# corpus that grows from run to run (seeded from the game's real files).
#   scripts/fuzz.sh BUILD_DIR SECONDS_EACH TARGETS_AT_ONCE [NAME...]
# Findings (the input that failed) land in BUILD_DIR/tests/fuzz/findings/NAME/; the
# script exits non-zero if any target found one. Logs: BUILD_DIR/tests/fuzz/logs/NAME.log.
set -uo pipefail

build=$1
seconds=$2
parallel=$3
shift 3
list="$build/tests/fuzz/fuzzers.tsv"
here=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$list" ] || { echo "no $list: build the fuzz targets first (make fuzz does)"; exit 2; }
mkdir -p "$build/tests/fuzz/logs"

run_one() {
  local name=$1 program=$2 seeds=$3 dict=$4
  cmake -DFUZZER="$program" -DCORPUS="$build/tests/fuzz/corpus/$name" -DSECONDS="$seconds" \
        -DSEEDS="$seeds" -DDICT="$dict" -DARTIFACTS="$build/tests/fuzz/findings/$name" \
        -P "$here/tests/fuzz/run_fuzzer.cmake" >"$build/tests/fuzz/logs/$name.log" 2>&1
  local rc=$?
  local last
  last=$(grep -E '^#[0-9]+' "$build/tests/fuzz/logs/$name.log" | tail -1)
  if [ $rc -eq 0 ]; then echo "$name: no finding in ${seconds}s ($last)"; else echo "$name: FOUND A FAULT (see $build/tests/fuzz/logs/$name.log)"; fi
  return $rc
}

pids=()
names=()
failed=0
while IFS=$'\t' read -r name program seeds dict; do
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || failed=1; done
  echo "$name: fuzzing for ${seconds}s..."
  run_one "$name" "$program" "$seeds" "$dict" &
done <"$list"
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
exit $failed
