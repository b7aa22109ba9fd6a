#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# build-web-deps.sh PREFIX
#
# The libraries the browser build links, compiled for wasm32 with emscripten from
# Debian's own source packages (emscripten's built-in library ports would download at
# build time): SDL2 (static, no threads), freetype, SDL2_ttf, SDL2_mixer (raw PCM and
# WAV only), SDL2_image (PNG through its bundled stb code), nlohmann-json, CLI11
# and the stb headers with a small library of their implementations.
#
# Everything lands in PREFIX; sources, build trees and logs in PREFIX.work. Each stage
# leaves a stamp in PREFIX/.stamps holding its recipe version, so a second run does only
# what changed and removing PREFIX rebuilds it all. The machine's apt configuration is
# left alone: the source lists are a private copy of its Debian entries.
#
#   JOBS   parallel build jobs (default: nproc)
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 PREFIX" >&2; exit 2; }
PREFIX=$(realpath -m "$1")
scripts=$(cd "$(dirname "$0")" && pwd)
WORK=$PREFIX.work
JOBS=${JOBS:-$(nproc)}
STAMPS=$PREFIX/.stamps
# emscripten's JS optimiser loads Debian's acorn from here.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$PREFIX" "$STAMPS" "$WORK/logs" "$WORK/src" "$WORK/build"

for tool in emcmake emcc cmake ninja apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "build-web-deps: '$tool' is missing (scripts/setup-web.sh installs it)" >&2; exit 1; }
done

# step NAME VERSION FUNCTION: runs FUNCTION unless NAME's stamp holds VERSION. Output goes
# to a log, shown in part when the step fails.
step() {
  local name=$1 version=$2 fn=$3 log=$WORK/logs/$1.log stamp=$STAMPS/$1
  if [[ -f $stamp && $(<"$stamp") == "$version" ]]; then return 0; fi
  local t0=$SECONDS
  printf 'web deps: %-9s ' "$name"
  if ! ( set -euo pipefail; "$fn" ) >"$log" 2>&1; then
    echo "failed; the end of $log:"
    tail -n 40 "$log"
    exit 1
  fi
  echo "$version" >"$stamp"
  echo "done in $((SECONDS - t0)) s"
}

# ---- sources ------------------------------------------------------------------------

SOURCES=(libsdl2 freetype libsdl2-ttf libsdl2-mixer libsdl2-image nlohmann-json3 cli11 libstb)

fetch_sources() {
  bash "$scripts/debian-source.sh" "$WORK/src" "${SOURCES[@]}"
}

src() { echo "$WORK/src/$1-src"; }

# ---- builds -------------------------------------------------------------------------

# cmake_build NAME SOURCE ARGS...: configure for the browser, build, install into PREFIX.
cmake_build() {
  local name=$1 source=$2; shift 2
  rm -rf "$WORK/build/$name"
  # PREFIX is searched before emscripten's sysroot, whose SDL2 package stands for the
  # downloading port.
  emcmake cmake -S "$source" -B "$WORK/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$WORK/build/$name" -j "$JOBS"
  cmake --install "$WORK/build/$name"
}

build_sdl2() {
  cmake_build sdl2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF
  # SDL's browser audio calls two of emscripten's JS library functions from inline JS,
  # which the linker keeps only when asked to. The list goes in a file: a '$' written
  # straight into a link option would reach the shell through CMake and Ninja.
  local config=$PREFIX/lib/cmake/SDL2
  printf '%s\n' '$autoResumeAudioContext' '$dynCall' >"$config/js-library-functions.txt"
  cat >>"$config/SDL2Config.cmake" <<'EOF'

# Added for the browser build: JS library functions SDL's audio calls from inline JS.
if(TARGET SDL2::SDL2-static)
  set_property(TARGET SDL2::SDL2-static APPEND PROPERTY INTERFACE_LINK_OPTIONS
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/js-library-functions.txt")
endif()
EOF
}

build_freetype() {
  cmake_build freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_ttf() {
  # Debian's tarball has no vendored copies: the freetype above is the one used.
  cmake_build ttf "$(src libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF
}

build_mixer() {
  # The game hands the mixer raw PCM it synthesises; no codec library is needed.
  cmake_build mixer "$(src libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON
}

build_image() {
  local source off=() f
  source=$(src libsdl2-image)
  # The installed package config would look for libpng even with the stb back end,
  # which needs none.
  sed -i -E 's/^if\(SDL2IMAGE_(PNG|JPG) AND NOT SDL2IMAGE_VENDORED AND/if(SDL2IMAGE_\1 AND NOT SDL2IMAGE_BACKEND_STB AND NOT SDL2IMAGE_VENDORED AND/' \
    "$source/SDL2_imageConfig.cmake.in"
  for f in AVIF BMP GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do off+=("-DSDL2IMAGE_$f=OFF"); done
  cmake_build image "$source" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON "${off[@]}"
}

build_json() {
  cmake_build json "$(src nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_cli11() {
  cmake_build cli11 "$(src cli11)" -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF \
    -DCLI11_PRECOMPILED=OFF
}

# The desktop build links Debian's libstb; here the same headers with their
# implementations compiled once into a static library, found through pkg-config.
build_stb() {
  local source out=$WORK/build/stb
  source=$(src libstb)
  rm -rf "$out" && mkdir -p "$out" "$PREFIX/include/stb" "$PREFIX/lib/pkgconfig"
  cp "$source"/stb_*.h "$PREFIX/include/stb/"
  printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >"$out/stb_image_write.c"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n' >"$out/stb_image.c"
  emcc -O2 -I"$PREFIX/include/stb" -c "$out/stb_image_write.c" -o "$out/stb_image_write.o"
  emcc -O2 -I"$PREFIX/include/stb" -c "$out/stb_image.c" -o "$out/stb_image.o"
  rm -f "$PREFIX/lib/libstb.a"
  emar rcs "$PREFIX/lib/libstb.a" "$out/stb_image_write.o" "$out/stb_image.o"
  cat >"$PREFIX/lib/pkgconfig/stb.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include/stb

Name: stb
Description: single-file image libraries (browser build)
Version: 0.0
Libs: -L\${libdir} -lstb
Cflags: -I\${includedir}
EOF
}

# utf8proc: the one reading of UTF-8 and upper-casing, which the desktop build takes
# from Debian's libutf8proc; its one C file compiled for the browser. Fetched on its
# own, so a tree built before it needs only this step.
build_utf8proc() {
  bash "$scripts/debian-source.sh" "$WORK/src" utf8proc
  local source out=$WORK/build/utf8proc
  source=$(src utf8proc)
  rm -rf "$out" && mkdir -p "$out" "$PREFIX/include" "$PREFIX/lib/pkgconfig"
  emcc -O2 -DUTF8PROC_STATIC -I"$source" -c "$source/utf8proc.c" -o "$out/utf8proc.o"
  rm -f "$PREFIX/lib/libutf8proc.a"
  emar rcs "$PREFIX/lib/libutf8proc.a" "$out/utf8proc.o"
  cp "$source/utf8proc.h" "$PREFIX/include/"
  cat >"$PREFIX/lib/pkgconfig/libutf8proc.pc" <<EOF
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libutf8proc
Description: UTF-8 processing (browser build)
Version: 2.8.0
Libs: -L\${libdir} -lutf8proc
Cflags: -I\${includedir} -DUTF8PROC_STATIC
EOF
}

step sources "${SOURCES[*]}" fetch_sources
step sdl2 1 build_sdl2
step freetype 1 build_freetype
step ttf 1 build_ttf
step mixer 1 build_mixer
step image 1 build_image
step json 1 build_json
step cli11 1 build_cli11
step stb 1 build_stb
step utf8proc 1 build_utf8proc
