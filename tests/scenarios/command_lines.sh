#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Both programs' command lines as a user meets them: --version answers and exits 0, a
# bad flag exits 2 with the program's name, --help names the files, the environment and
# the exit codes, SIGTERM and SIGINT end a headless run with its report written, and the
# server keeps its database in the data folder it is given (or the user's own).
#   command_lines.sh ZAMBOREL ZAMBOREL_SERVER WORKDIR
set -uo pipefail
game=$1 server=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CODE PATTERN -- command...: the exit code and a line of stdout+stderr.
expect() {
  local code=$1 pattern=$2
  shift 3
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "$* exited $rc, expected $code: $out"
  grep -qE -- "$pattern" <<<"$out" || fail "$* printed no line like '$pattern': $out"
}

for prog in "$game" "$server"; do
  name=$(basename "$prog")
  expect 0 "^$name [0-9]+\.[0-9]+\.[0-9]+" -- "$prog" --version
  expect 2 "^$name: .*--no-such-flag" -- "$prog" --no-such-flag
  expect 2 "^$name: " -- "$prog" --port
  for section in "Files" "Environment" "Exit codes"; do
    expect 0 "^$section" -- "$prog" --help
  done
done
expect 2 "^zamborel: .*--frames" -- "$game" --headless --frames 0
expect 2 "^zamborel-server: .*--port" -- "$server" --port 70000
expect 2 "^zamborel-server: .*--web" -- "$server" --web "$work/no-such-folder"
# The version the report carries is the one --version shows.
shown=$("$game" --version | sed 's/^zamborel //')

# A headless run with no end of its own, stopped by a signal: 128 + the signal, and
# the report of the frames it ran.
stop_run() {
  local signal=$1 code=$2 dir=$work/stop-$1
  mkdir -p "$dir"
  XDG_CACHE_HOME=$dir/cache "$game" --headless --realtime --scene Scene01 --data-dir "$dir/data" \
    --report "$dir/report.json" >"$dir/out" 2>&1 &
  local pid=$!
  for _ in $(seq 300); do
    grep -q "random seed" "$dir/out" 2>/dev/null && break
    sleep 0.1
  done
  sleep 0.5
  kill -s "$signal" "$pid"
  wait "$pid"
  local rc=$?
  [ "$rc" -eq "$code" ] || fail "SIG$signal: exit $rc, expected $code: $(cat "$dir/out")"
  [ -s "$dir/report.json" ] || { fail "SIG$signal: no report"; return; }
  grep -q '"scene": "Scene01"' "$dir/report.json" || fail "SIG$signal: the report is not the run's: $(cat "$dir/report.json")"
  grep -q "\"version\": \"$shown\"" "$dir/report.json" || fail "SIG$signal: the report's version is not '$shown'"
  grep -q '"frames": [1-9]' "$dir/report.json" || fail "SIG$signal: the report counts no frame"
}
stop_run TERM 143
stop_run INT 130

# The server's data folder: --data-dir, else the user's own; it stops cleanly on SIGTERM.
serve() {  # serve DIR-OF-LOG [args...]: starts it, waits for its address, stops it
  local log=$1
  shift
  ZAMBOREL_RANKING_SECRET=for-this-test-only "$server" --quiet "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q "listening on" "$log" || fail "the server did not start: $(cat "$log")"
  kill -TERM "$pid"
  wait "$pid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "the server stopped by SIGTERM exited $rc: $(cat "$log")"
}
serve "$work/server1.log" --data-dir "$work/server-data"
[ -f "$work/server-data/ranking.sqlite3" ] || fail "--data-dir: no ranking.sqlite3 in it"
[ "$(stat -c %a "$work/server-data")" = 700 ] || fail "the server's data folder is not owner-only"
mkdir -p "$work/home" "$work/started-here"
cd "$work/started-here"
HOME=$work/home XDG_DATA_HOME='' serve "$work/server2.log"
cd - >/dev/null
[ -f "$work/home/.local/share/zamborel-server/ranking.sqlite3" ] || fail "no database in the user's data folder"
[ -z "$(ls -A "$work/started-here")" ] || fail "the server wrote into the folder it was started from"
# A data folder that cannot be made is named, and the exit is 1.
touch "$work/plain-file"
expect 1 "^zamborel-server: cannot make the data folder" -- env ZAMBOREL_RANKING_SECRET=x "$server" --data-dir "$work/plain-file/inner"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "command lines: all checks passed"
