#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build and the tests need, only those missing.
# Runs apt-get through sudo when not root; refreshes the package lists first only
# when something has to be installed, so a ready machine starts at once.
set -euo pipefail

# libegl1 and Mesa's EGL and DRI drivers: GL with no display at all, through SDL's
# offscreen driver, where the tests draw a frame through the GPU renderer.
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev ccache
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev fontconfig
  libbox2d-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev zlib1g-dev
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

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Two setups at once (two build trees on one machine) wait for each other's apt instead of failing.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -q
"${sudo[@]}" apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
