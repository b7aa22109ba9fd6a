#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zamborel --verify as a user meets it: a replay the game kept holds (exit 0) and says
# what the match was; one whose score was raised (and its checksum made again) plays,
# but does not hold (exit 1); a cut-off, padded, oversized or made-up file, a folder, a
# pipe, a missing file, and a replay of other game data are refused at once with their
# reason (exit 2), and nothing is written in the data folder by a check.
#   verify_files.sh ZAMBOREL GAME_DATA WORKDIR
set -uo pipefail
game=$1 game_data=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CODE PATTERN FILE [ARGS...]: --verify's exit code and a line of what it says.
expect() {
  local code=$1 pattern=$2 file=$3
  shift 3
  local out rc
  out=$(timeout 120 "$game" --verify "$file" --data-dir "$work/checker" "$@" 2>&1)
  rc=$?
  [ "$rc" -eq "$code" ] || fail "--verify $file exited $rc, expected $code: $out"
  grep -qE -- "$pattern" <<<"$out" || fail "--verify $file printed no line like '$pattern': $out"
}

# A short bot match, kept by the game as the last match of its map.
"$game" --headless --scene Scene01 --bot --seed 3 --frames 1800 --data-dir "$work/played" >"$work/played.log" 2>&1 ||
  { echo "the match could not be played"; cat "$work/played.log"; exit 1; }
replay=$work/played/replays/Scene01.zbr
[ -s "$replay" ] || { echo "no replay kept"; cat "$work/played.log"; exit 1; }

expect 0 "^hashes 30 of 30 match" "$replay"
expect 0 "^map Scene01" "$replay"
expect 0 "^seed 3" "$replay"
expect 0 "^steps 1800 of 1800" "$replay"

# The file's end: steps (varint), round and score (i32 each), the continues and the
# flags (a byte each), then the CRC-32 of all before it (zlib's).
python3 - "$replay" "$work" <<'PY'
import struct, sys, zlib
src, work = sys.argv[1], sys.argv[2]
b = open(src, "rb").read()
body = bytearray(b[:-4])
score = struct.unpack_from("<i", body, len(body) - 7)[0]
struct.pack_into("<i", body, len(body) - 7, score + 1000)
open(work + "/higher_score.zbr", "wb").write(bytes(body) + struct.pack("<I", zlib.crc32(bytes(body))))
open(work + "/cut_off.zbr", "wb").write(b[: len(b) // 2])
padded = b[:-4] + b"xx"
open(work + "/padded.zbr", "wb").write(padded + struct.pack("<I", zlib.crc32(padded)))
open(work + "/garbage.zbr", "wb").write(b"not a replay at all\n" * 20)
open(work + "/empty.zbr", "wb").write(b"")
open(work + "/oversized.zbr", "wb").write(b"ZBRP" + b"\0" * (4 << 20))
PY
expect 1 "^does not hold" "$work/higher_score.zbr"
expect 1 "^the replay claims round [0-9]+, score [0-9]+" "$work/higher_score.zbr"
expect 2 "^zamborel: .*cut_off.zbr: .*checksum" "$work/cut_off.zbr"
expect 2 "^zamborel: .*padded.zbr: .*past the end" "$work/padded.zbr"
expect 2 "^zamborel: .*garbage.zbr: " "$work/garbage.zbr"
expect 2 "^zamborel: .*empty.zbr: " "$work/empty.zbr"
expect 2 "^zamborel: .*oversized.zbr: larger than any replay" "$work/oversized.zbr"
expect 2 "^zamborel: " "$work/no-such.zbr"
mkdir -p "$work/a-folder.zbr"
expect 2 "^zamborel: " "$work/a-folder.zbr"
mkfifo "$work/a-pipe.zbr"
expect 2 "^zamborel: .*a-pipe.zbr: cannot be read" "$work/a-pipe.zbr"

# The same replay against game data with one price changed: another game.
cp -r "$game_data" "$work/other-data"
python3 - "$work/other-data/weapons.json" <<'PY'
import json, sys
path = sys.argv[1]
data = json.load(open(path))
weapons = data["weapons"] if isinstance(data, dict) else data
weapons[0]["price"] += 1
json.dump(data, open(path, "w"), indent=2)
PY
expect 2 "^zamborel: .*Scene01.zbr: played on other game data" "$replay" --game-data "$work/other-data"

# A check keeps nothing: no replay of its own in the checker's data folder.
[ -e "$work/checker/replays" ] && fail "a check wrote $(ls "$work/checker/replays")"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all --verify checks passed"
