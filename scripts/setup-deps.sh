#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build and the tests need, only those missing, and
# fetches the Debian source of Box2D the game compiles in (build/sources, once).
# Runs apt-get through sudo when not root; refreshes the package lists first only
# when something has to be installed, so a ready machine starts at once.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# libegl1 and Mesa's EGL and DRI drivers: GL with no display at all, through SDL's
# offscreen driver, where the tests draw a frame through the GPU renderer.
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev fontconfig
  xz-utils nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev zlib1g-dev
  libcpp-httplib-dev libstb-dev libcli11-dev libzstd-dev libutf8proc-dev git python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  help2man lintian desktop-file-utils appstream dpkg-dev
  fonts-dejavu-core xvfb xauth xdotool imagemagick
  libegl1 libegl-mesa0 libgl1-mesa-dri
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  # Two setups at once (two build trees on one machine) wait for each other's apt instead of failing.
  lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${lock[@]}" update -q
  "${sudo[@]}" apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# Box2D is built with the game from Debian's source, the same one the page compiles,
# so that both take the same steps with the same maths.
bash "$here/scripts/debian-source.sh" "$here/build/sources" box2d
