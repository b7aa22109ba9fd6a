#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# In a real window (under Xvfb), driven from outside the program by X events:
#  - the menu shows the advert banner along the bottom of the screen;
#  - its share control saves a 24-bit RGB PNG of the window's size and opens the share
#    panel, which Escape closes;
#  - a rewarded video (previewed with F8 under --ads-debug) opens, counts down, and a
#    tap on its skip control reports completed = false;
#  - in a battle, Space starts the round, F turns fast-forward on, Escape opens the
#    in-battle menu, which holds the match, and closes it, which gives the speed back;
#    Space pauses, and the menu's share control works while paused (time scale 0).
# Usage: menu_and_battle_habits.sh ZAMBOREL WORKDIR
set -u
program=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
# The game says on stderr when its first frame is on the screen: input or a screenshot
# before it would find nothing there.
export ZAMBOREL_TRACE_STARTUP=1
data="$work/data"
cache="$work/cache"
shot="$cache/shared img.png"
fail() { echo "FAIL: $*"; exit 1; }

# Starts the program in the background; sets pid and wid once `scene` is on the screen.
start() {
    local name=$1 scene=$2
    shift 2
    "$program" --scene "$scene" --window 1280x720 --data-dir "$data" --cache-dir "$cache" --report "$work/$name.json" "$@" \
        > "$work/$name.log" 2>&1 &
    pid=$!
    wid=""
    # A loaded machine can take a while to start a sanitized build: wait up to 60 s.
    for _ in $(seq 1 600); do
        wid=$(xdotool search --onlyvisible --name ZAMBOREL 2>/dev/null | head -1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { cat "$work/$name.log"; kill $pid 2>/dev/null; fail "no window appeared"; }
    for _ in $(seq 1 600); do
        grep -q "first frame presented" "$work/$name.log" && break
        sleep 0.1
    done
    sleep 1
}

click() { xdotool mousemove --window "$wid" "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.3; }
key() { xdotool windowfocus --sync "$wid" 2>/dev/null; xdotool key "$1"; sleep 0.4; }
grab() { import -window "$wid" "$work/$1.png" 2>/dev/null; }
# Once its last input is sent, a run is asked to close as a desktop would ask it: the
# game ends after the events already sent and writes its report (--frames is only the
# limit if it hangs).
finish() { sleep 0.3; kill -TERM "$pid"; wait "$pid"; }

# Waits up to 20 s for a line in a log.
await_line() {
    for _ in $(seq 1 200); do
        grep -q "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# Waits up to 20 s for a share picture newer than the marker file, then checks it.
await_share() {
    for _ in $(seq 1 200); do
        [ -f "$shot" ] && [ "$shot" -nt "$work/marker" ] && break
        sleep 0.1
    done
    [ -f "$shot" ] && [ "$shot" -nt "$work/marker" ] || fail "no shared picture after $1"
    sleep 0.3
    python3 - "$shot" "$1" <<'PY' || exit 1
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
print(f"{sys.argv[2]}: {w}x{h}, {depth} bits, colour type {colour}")
if (w, h, depth, colour) != (1280, 720, 8, 2):
    sys.exit(f"{sys.argv[2]}: expected a 1280x720 8-bit RGB picture")
PY
}

# Where the controls are, as the program itself places them at this size.
locate_menu="$work/locate_menu.zbs"
locate_battle="$work/locate_battle.zbs"
printf 'locate ShareButton\nlocate QuitButton\n' > "$locate_menu"
printf 'scene Scene01\nframes 1\ncall @GameManager.ShowMenuPanel\nframes 1\nlocate MenuPanel/Switches/ShareButton\n' > "$locate_battle"
where() { sed -n "s/^$1 at //p" "$work/menu_places.txt"; }
"$program" --script "$locate_menu" --window 1280x720 --data-dir "$work/locate" > "$work/menu_places.txt" 2>/dev/null
read -r menu_share_x menu_share_y < <(where ShareButton)
read -r quit_x quit_y < <(where QuitButton)
[ -n "${quit_y:-}" ] || { cat "$work/menu_places.txt"; fail "the menu's controls were not found"; }

# --- The menu ---
start menu Menu --ads-debug
grab menu
# The banner is the dark strip of the bottom 60 canvas units (60 px at 720 high): its
# rows under its text are dark across the screen, the painted ground above it is not.
python3 - "$work/menu.png" <<'PY' || fail "no banner along the bottom of the menu"
import subprocess, sys
def row(y):
    out = subprocess.run(["convert", sys.argv[1], "-crop", f"1280x1+0+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    return [sum(out[i:i + 3]) / 3 for i in range(0, len(out), 3)]
strip, above = row(712), row(640)
dark = sum(1 for v in strip if v < 60) / len(strip)
print(f"banner row: {dark:.0%} dark; row above: {sum(above) / len(above):.0f} mean")
sys.exit(0 if dark > 0.8 and sum(above) / len(above) > 60 else 1)
PY

touch "$work/marker"
sleep 1.1  # file times may be whole seconds
click "$menu_share_x" "$menu_share_y"
await_share "the menu's share"
grab menu_share
key Escape

key F8
sleep 1.5
grab video
grep -q "Closed rewarded" "$work/menu.log" && fail "the video closed before it was skipped"
click 1146 622  # PULAR
await_line "$work/menu.log" "Closed rewarded from: ZAMBOREL -> Completed False" ||
    { cat "$work/menu.log"; fail "skipping the video did not report completed = false"; }
click "$quit_x" "$quit_y"
wait $pid || fail "the menu run exited with $?"

# --- A battle ---
# Space starts the round, F turns fast-forward on, Escape opens the in-battle menu and
# the match waits; Escape again closes it and the match goes on as fast as before.
start battle Scene01 --frames 900
key space
key f
key Escape
grab battle_menu
key Escape
finish || fail "the first battle run exited with $?"
python3 - "$work/battle.json" <<'PY' || exit 1
import json, sys
r = json.load(open(sys.argv[1]))
print("battle report:", r)
problems = []
if r.get("enemiesSpawned", 0) < 1: problems.append("Space did not start the round")
if r.get("timeScale") != 2: problems.append("F did not turn fast-forward on, or closing the menu did not give it back")
if r.get("menuOpen") is not False: problems.append("Escape did not close the in-battle menu")
sys.exit("; ".join(problems) or None)
PY

# Space pauses a running round (time scale 0); the in-battle menu's share control
# still captures the screen; Escape closes the share panel, then the menu.
read -r share_x share_y < <("$program" --script "$locate_battle" --window 1280x720 --data-dir "$work/locate" 2>/dev/null |
    sed -n 's/^MenuPanel\/Switches\/ShareButton at //p')
[ -n "${share_y:-}" ] || fail "the in-battle menu has no share control"
start paused Scene01 --frames 1200
key space
key space
key Escape
touch "$work/marker"
sleep 1.1
click "$share_x" "$share_y"
await_share "the battle's share while paused"
grab battle_share
key Escape
key Escape
finish || fail "the paused battle run exited with $?"
python3 - "$work/paused.json" <<'PY' || exit 1
import json, sys
r = json.load(open(sys.argv[1]))
print("paused report:", r)
problems = []
if r.get("timeScale") != 0: problems.append("Space did not pause the round")
if r.get("menuOpen") is not False: problems.append("Escape did not close the share panel, then the menu")
sys.exit("; ".join(problems) or None)
PY
echo "all good"
