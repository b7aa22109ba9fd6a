#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as a packager and a player meet it: cpack builds it from this
# tree, lintian finds no error in it, the menu entry and the AppStream metadata
# validate, it declares the libraries it links, and unpacked into a scratch root the
# installed game runs headless to its first menu frame with a fresh home.
#   debian_package.sh BUILD_TREE WORKDIR
set -uo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work/root" "$work/home"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no .deb made"; cat "$work/cpack.log"; exit 1; }
echo "package: $deb"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libsdl2-ttf libsdl2-mixer libfontconfig1 libcurl4 libsqlite3 fonts-dejavu; do
  grep -q "$lib" <<<"$depends" || fail "Depends names no $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"

if command -v lintian >/dev/null; then
  # Errors fail; warnings are shown. Run as root here, so lintian is told that is fine.
  lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
  cat "$work/lintian.log"
fi

dpkg-deb -x "$deb" "$work/root"
desktop=$work/root/usr/share/applications/zamborel.desktop
metainfo=$work/root/usr/share/metainfo/org.zamborel.Zamborel.metainfo.xml
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  grep -q "error" <<<"$out" && fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream.log")"
fi
for f in usr/games/zamborel usr/games/zamborel-server usr/share/games/zamborel/weapons.json \
         usr/share/icons/hicolor/48x48/apps/zamborel.png usr/share/man/man6/zamborel.6.gz \
         usr/share/man/man6/zamborel-server.6.gz usr/lib/systemd/system/zamborel-server.service \
         usr/share/doc/zamborel/copyright; do
  [ -e "$work/root/$f" ] || fail "the package has no /$f"
done
grep -q "^Exec=zamborel$" "$desktop" || fail "the menu entry does not start zamborel: $(grep Exec "$desktop")"
grep -q "^ExecStart=/usr/games/zamborel-server --data-dir /var/lib/zamborel" \
  "$work/root/usr/lib/systemd/system/zamborel-server.service" || fail "the unit does not run the server on /var/lib/zamborel"
# The unit as systemd reads it (an unknown or misspelt key is only a warning there, so
# any word from it fails), and its sandbox: the server faces the public, and the
# exposure systemd rates it at stays "OK" (2.0 of 10 at most; 5.6 without the
# sandbox's second half).
if command -v systemd-analyze >/dev/null; then
  unit="$work/root/usr/lib/systemd/system/zamborel-server.service"
  mkdir -p "$work/unit"
  sed "s#^ExecStart=/usr/games/#ExecStart=$work/root/usr/games/#" "$unit" >"$work/unit/zamborel-server.service"
  out=$(systemd-analyze verify --man=no "$work/unit/zamborel-server.service" 2>&1)
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
  systemd-analyze security --offline=true --threshold=20 "$work/unit/zamborel-server.service" >"$work/security.log" 2>&1 ||
    fail "the server's unit is exposed: $(grep -E 'Overall|✗' "$work/security.log")"
fi
zcat "$work/root/usr/share/man/man6/zamborel.6.gz" | grep -q 'headless' || fail "the man page lacks the flags"
zcat "$work/root/usr/share/man/man6/zamborel-server.6.gz" | grep -q 'data\\-dir' || fail "the server's man page lacks its flags"

# The installed game, run as a player would: its own data found from /usr/games, a
# home with nothing in it, the first menu frame stepped.
env -i PATH=/usr/bin:/bin HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  "$work/root/usr/games/zamborel" --headless --frames 1 --report "$work/report.json" >"$work/run.log" 2>&1 ||
  fail "the installed game did not run: $(cat "$work/run.log")"
grep -q '"scene": "Menu"' "$work/report.json" 2>/dev/null || fail "the installed game did not reach the menu"
[ -f "$work/home/.local/share/zamborel/settings.json" ] || fail "the fresh home got no settings"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "the package builds, validates, installs and runs"
