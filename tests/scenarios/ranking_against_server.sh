#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The game against a zamborel-server that holds eleven records for Scene01 (100, 90 ...
# 10, 0): a 300-frame realtime run of the battle reads its map's ranking, whose tenth
# score (10) becomes the threshold, twelve entries with the seed.
#   ranking_against_server.sh ZAMBOREL ZAMBOREL_SERVER WORKDIR
set -euo pipefail
game=$1 server=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export ZAMBOREL_RANKING_SECRET=s3cr3t-for-this-run-only

"$server" --data-dir "$work/server-data" --records-per-minute 0 --quiet >"$work/server.out" 2>"$work/server.err" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$work/server.out")
[ -n "$url" ] || { echo "the server did not start"; cat "$work/server.err"; exit 1; }

for score in 100 90 80 70 60 50 40 30 20 10 0; do
  curl -sf -X POST -d "{\"name\": \"P$score\", \"score\": $score}" \
    "$url/ranking/Scene01/.json?auth=$ZAMBOREL_RANKING_SECRET" >/dev/null
done

printf '{"rankingDatabaseUrl": "%s"}\n' "$url" >"$work/config.json"
"$game" --headless --realtime --scene Scene01 --frames 300 --config "$work/config.json" \
  --data-dir "$work/data" --report "$work/report.json" 2>"$work/game.err"
cat "$work/report.json"
grep -q '"lastHighScore": 10,' "$work/report.json" || { echo "lastHighScore is not 10"; exit 1; }
grep -q '"rankingEntries": 12,' "$work/report.json" || { echo "rankingEntries is not 12"; exit 1; }
# The secret reached neither the log nor the report.
if grep -q "$ZAMBOREL_RANKING_SECRET" "$work/report.json" "$work/game.err"; then
  echo "the secret was written out"
  exit 1
fi
echo "ranking read: lastHighScore 10, rankingEntries 12"
