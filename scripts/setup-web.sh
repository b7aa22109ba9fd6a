#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the browser build and its tests need, only what is missing: Debian's
# emscripten, the tools that unpack Debian source packages, Debian's chromium, node's
# package manager, and the test driver from npm (which must not fetch a browser of its
# own: Debian's chromium is the one driven).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
node_dir=$here/build/web-test

packages=(emscripten dpkg-dev xz-utils cmake ninja-build pkg-config fonts-dejavu-core chromium nodejs npm)
missing=()
for p in "${packages[@]}"; do
  # A node and npm from elsewhere (nodesource's bundle npm with node) will do.
  if [[ $p == npm || $p == nodejs ]] && command -v "${p/nodejs/node}" >/dev/null; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

# The test driver, pinned by the lock file; reinstalled only when the lock changes.
mkdir -p "$node_dir"
if ! cmp -s "$here/tests/web/package-lock.json" "$node_dir/package-lock.json" ||
   [ ! -d "$node_dir/node_modules/playwright-core" ]; then
  cp "$here/tests/web/package.json" "$here/tests/web/package-lock.json" "$node_dir/"
  (cd "$node_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
