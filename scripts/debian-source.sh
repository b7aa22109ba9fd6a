#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian-source.sh DIR PACKAGE...
#
# Debian's own source packages, each unpacked with Debian's patches applied into
# DIR/PACKAGE-src: the browser's libraries are built from them, and so is the Box2D
# both builds of the game compile in (one source, one set of results). A package
# already unpacked there is left as it is (a folder appears only once whole); remove
# it to fetch it again.
#
# The machine's apt configuration is left alone: the source lists are a private copy
# of its Debian entries (deb-src twins), kept with apt's state in DIR/.apt, and apt
# checks every file it downloads against the signed index.
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: $0 DIR PACKAGE..." >&2; exit 2; }
DIR=$(realpath -m "$1")
shift
for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "debian-source: '$tool' is missing (dpkg-dev installs dpkg-source)" >&2; exit 1; }
done

missing=()
for p in "$@"; do
  [[ -d $DIR/$p-src ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

APT=$DIR/.apt
APT_OPTS=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$APT/sources"
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache")

# deb-src lines for the machine's Debian archive entries, from both the one-line and the
# deb822 formats, keeping only this release's suites.
source_lines() {
  local release
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f $f ]] && sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f $f ]] || continue
      awk '
        function emit(   i, j, nu, ns, u, s, opt) {
          if (types ~ /(^| )deb( |$)/ && enabled != "no") {
            opt = signed != "" ? "[signed-by=" signed "] " : ""
            nu = split(uris, u, " "); ns = split(suites, s, " ")
            for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print "deb-src " opt u[i] " " s[j] " " comps
          }
          types = uris = suites = comps = signed = enabled = ""
        }
        /^[[:space:]]*$/ { emit(); next }
        /^[[:space:]]*#/ { next }
        {
          key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[[:space:]]+/, "")
          if (key == "types") types = $0
          else if (key == "uris") uris = $0
          else if (key == "suites") suites = $0
          else if (key == "components") comps = $0
          else if (key == "signed-by") signed = $0
          else if (key == "enabled") enabled = tolower($0)
        }
        END { emit() }' "$f"
    done
  } | awk -v rel="$release" '{
        for (i = 2; i <= NF; i++) {
          if ($i ~ /^\[/) continue
          if ($i ~ /^[a-z+]+:\/\//) { if ($(i + 1) ~ "^" rel "(-|$)") print; break }
        }
      }' | sort -u
}

mkdir -p "$APT/sources" "$APT/lists/partial" "$APT/cache/archives/partial" "$DIR/.download"
source_lines >"$APT/sources/debian-src.list"
if [[ ! -s $APT/sources/debian-src.list ]]; then
  echo "debian-source: no Debian archive among this machine's apt sources" >&2
  exit 1
fi
cat "$APT/sources/debian-src.list"
apt-get -q "${APT_OPTS[@]}" update
cd "$DIR/.download"
for p in "${missing[@]}"; do
  apt-get "${APT_OPTS[@]}" source --download-only "$p"
  dsc=$(ls "${p}"_*.dsc | sort -V | tail -n 1)
  rm -rf "$p-src"
  dpkg-source -x "$dsc" "$p-src"
  mv "$p-src" "$DIR/$p-src"
done
