#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# In a real window (under Xvfb): a battle window resized from 1280x720 to 900x900 and
# then to 1600x700 still shows the map's whole width and a shop bar a drag works from.
# Screenshots of each size are left in WORKDIR. Usage: resize_keeps_field.sh ZAMBOREL WORKDIR
#
# Where things are after a resize follows the HUD plan (content/hud_layout.cpp) for a
# canvas 360 units across the short side:
#   900x900   upright, 2.5 px a unit: the pistol's slot centred at (103, 685);
#             the map at 56.25 px a unit, its top edge under the top bar (row 140),
#             world (-6.5, -2.65) at (84, 542)
#   1600x700  wide, 1.944 px a unit: the uzi's slot centred at (221, 642);
#             the map at 100 px a unit, world (-2.5, -0.45) at (550, 395)
set -u
program=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
# The game says on stderr when its first frame is on the screen: input or a screenshot
# before it would find nothing there.
export ZAMBOREL_TRACE_STARTUP=1

drag() {  # wid x1 y1 x2 y2
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.2
    xdotool mousedown 1
    for i in $(seq 1 12); do
        xdotool mousemove --window "$1" $(($2 + ($4 - $2) * i / 12)) $(($3 + ($5 - $3) * i / 12))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

resize() {  # wid w h
    xdotool windowsize "$1" "$2" "$3"
    # The game notices the new size in its next frame; give a loaded machine time.
    for _ in $(seq 1 50); do
        geometry=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p')
        [ "$geometry" = "${2}x${3}" ] && break
        sleep 0.1
    done
    sleep 1
}

"$program" --scene Scene01 --window 1280x720 --frames 2400 --data-dir "$work/data" \
    --report "$work/report.json" > "$work/game.log" 2>&1 &
pid=$!
wid=""
for _ in $(seq 1 600); do
    wid=$(xdotool search --name ZAMBOREL 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    sleep 0.1
done
if [ -z "$wid" ]; then
    echo "no window appeared"; cat "$work/game.log"; kill $pid 2>/dev/null; exit 1
fi
for _ in $(seq 1 600); do
    grep -q "first frame presented" "$work/game.log" && break
    sleep 0.1
done
sleep 0.5
import -window "$wid" "$work/1280x720.png"

resize "$wid" 900 900
import -window "$wid" "$work/900x900.png"
drag "$wid" 103 685 84 542

resize "$wid" 1600 700
import -window "$wid" "$work/1600x700.png"
drag "$wid" 221 642 550 395
import -window "$wid" "$work/1600x700_placed.png"
# Done: asked to close as a desktop would ask it, the game ends after the events already
# sent and writes its report (--frames is only the limit if it hangs).
kill -TERM $pid
wait $pid

python3 - "$work" "$(dirname "$0")/../../data/weapons.json" <<'PY'
import json, struct, sys
work = sys.argv[1]
prices = {w["name"]: w["price"] for w in json.load(open(sys.argv[2]))["weapons"]}
r = json.load(open(work + "/report.json"))
print("report:", r)
# Each screenshot has the window's size at the time.
def size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])
sizes = {name: size(f"{work}/{name}.png") for name in ("1280x720", "900x900", "1600x700")}
print("screenshots:", sizes)
ok = all(sizes[n] == tuple(map(int, n.split("x"))) for n in sizes)
# A pistol placed after the first resize, an uzi after the second.
ok = ok and r.get("towersPlaced") == 2 and r.get("money") == 600 - prices["pistola"] - prices["uzi"]
sys.exit(0 if ok else 1)
PY
