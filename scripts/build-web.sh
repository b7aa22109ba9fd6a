#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build-web.sh OUTPUT: the game for the browser, into OUTPUT (index.html, index.js,
# index.wasm, index.data). The libraries come from build-web-deps.sh, built once and
# reused (see below); the game's own build tree is build/emscripten.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:?usage: build-web.sh OUTPUT}")
deps=$here/build/web-deps
tree=$here/build/emscripten
jobs=${JOBS:-$(nproc)}
# emscripten's JS optimiser loads Debian's acorn from here.
export NODE_PATH=/usr/share/nodejs

# The libraries depend on nothing of the game: only on their recipe and the compiler.
# Built once into the user's cache folder under a key of the two, they serve every
# checkout and fresh clone on the machine, which links build/web-deps to them (a recipe
# or compiler changed: another key, built anew). A build/web-deps that is a folder of
# its own, or a link elsewhere, is used as it is. ZB_WEB_DEPS_CACHE=DIR keeps them in
# DIR instead; ZB_WEB_DEPS_CACHE=none builds them in the tree.
if [[ -n ${ZB_WEB_DEPS_CACHE:-} ]]; then cache_root=$ZB_WEB_DEPS_CACHE
elif [[ -n ${XDG_CACHE_HOME:-} ]]; then cache_root=$XDG_CACHE_HOME/zamborel
elif [[ -n ${HOME:-} ]]; then cache_root=$HOME/.cache/zamborel
else cache_root=none
fi
own_copy() { [[ -d $deps && ! -L $deps ]] || { [[ -L $deps ]] && [[ $(readlink "$deps") != "$cache_root"/web-deps-* ]]; }; }
if [[ $cache_root == none ]] || own_copy; then
  JOBS=$jobs bash "$here/scripts/build-web-deps.sh" "$deps"
else
  key=$({ sha256sum <"$here/scripts/build-web-deps.sh"; emcc --version 2>/dev/null | head -n 1; } | sha256sum | cut -c1-16)
  shared=$cache_root/web-deps-$key
  mkdir -p "$cache_root" "$(dirname "$deps")"
  # Two builds at once (two clones) take turns: the second finds the work done.
  # Its recipe never changes under a key, so the sources and build trees can go once
  # it is whole (about 190 MB, against 10 MB of libraries).
  (
    flock 9
    JOBS=$jobs bash "$here/scripts/build-web-deps.sh" "$shared"
    rm -rf "$shared.work"
  ) 9>"$shared.lock"
  ln -sfn "$shared" "$deps"
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Box2D is compiled with the game, from the Debian source the desktop builds use too.
bash "$here/scripts/debian-source.sh" "$here/build/sources" box2d
emcmake cmake -S "$here" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_PREFIX_PATH="$deps" "${launcher[@]}" \
  -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF -DZB_WEB_OUTPUT="$output" >/dev/null
cmake --build "$tree" -j "$jobs"
