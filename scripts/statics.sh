#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists every variable in the given folders that lives as long as the program (static,
# at namespace scope or thread_local) and is not const: state a process would hold
# instead of the engine that runs the match. Reads the sources as the compiler does
# (clang-query over the build tree's compile database), so a header is seen through
# every source that includes it; code only the browser build compiles is not seen.
#   scripts/statics.sh [BUILD_DIR] [FOLDER...]
# BUILD_DIR defaults to build/sanitize, the folders to the game's own (everything but
# engine/, whose process-wide services are the log sink, the platform and the stop
# signal). Prints each variable found; exits 1 when there is any, 2 when it cannot look.
# A tool for people, not for CI: it compiles every source once more (about a minute).
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/sanitize}
[ $# -gt 0 ] && shift
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(battle content enemies towers menu ranking app match server bot)
case $build in /*) ;; *) build=$here/$build ;; esac
db=$build/compile_commands.json
[ -f "$db" ] || { echo "no $db: configure a build first (make sanitize does)"; exit 2; }
query=$(command -v clang-query || command -v clang-query-14) ||
  { echo "clang-query is missing: apt-get install clang-tools-14"; exit 2; }

alternatives=$(IFS='|'; echo "${folders[*]}")
root=$(printf '%s' "$here" | sed 's/[][\.*^$+?(){}|]/\\&/g')
matcher="varDecl(anyOf(hasStaticStorageDuration(), hasThreadStorageDuration()),
  unless(hasType(isConstQualified())),
  isExpansionInFileMatching(\"^$root/($alternatives)/\"))"

sources=$(python3 - "$db" "$here" "${folders[@]}" <<'EOF'
import json, sys
db, root, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
seen = set()
for entry in json.load(open(db)):
    f = entry["file"]
    if any(f.startswith(f"{root}/{d}/") for d in folders) and f not in seen:
        seen.add(f)
        print(f)
EOF
)
[ -n "$sources" ] || { echo "no sources of ${folders[*]} in $db"; exit 2; }

script=$(mktemp)
out=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$script" "$out" "$errors"' EXIT
printf 'set output diag\nmatch %s\n' "$(echo "$matcher" | tr -d '\n')" >"$script"
# Several sources a process, several processes at once: each parse is the cost.
echo "$sources" | xargs -P "${JOBS:-4}" -n 4 "$query" -p "$build" -f "$script" >"$out" 2>"$errors"
status=$?
[ $status -eq 0 ] || { echo "clang-query failed ($status): run it on one source to see why"; exit 2; }
# A source the compiler cannot read is matched only in part (clang-query still says 0).
if grep -q 'error: ' "$errors"; then
  echo "the compiler could not read every source, so the answer would be partial:"
  grep 'error: ' "$errors" | sed "s#^$here/##" | sort -u | head -n 10
  exit 2
fi

found=$(grep -A1 ': note: "root" binds here' "$out" | grep -v '^--$' | paste - - |
  sed -e "s#^$here/##" -e 's/: note: "root" binds here\t */: /' | sort -u)
if [ -n "$found" ]; then
  echo "$found"
  echo "$(echo "$found" | wc -l) variable(s) of ${folders[*]} outlive every engine and are not const"
  exit 1
fi
echo "none in ${folders[*]} ($(echo "$sources" | wc -l) sources)"
