#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build-web.sh OUTPUT: the game for the browser, into OUTPUT (index.html, index.js,
# index.wasm, index.data). The libraries come from build-web-deps.sh, built once into
# build/web-deps and reused; the game's own build tree is build/emscripten.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:?usage: build-web.sh OUTPUT}")
deps=$here/build/web-deps
tree=$here/build/emscripten
jobs=${JOBS:-$(nproc)}
# emscripten's JS optimiser loads Debian's acorn from here.
export NODE_PATH=/usr/share/nodejs

JOBS=$jobs bash "$here/scripts/build-web-deps.sh" "$deps"
emcmake cmake -S "$here" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$deps" -DCMAKE_PREFIX_PATH="$deps" \
  -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF -DZB_WEB_OUTPUT="$output" >/dev/null
cmake --build "$tree" -j "$jobs"
