#!/usr/bin/env bash
# Fails when a library of src/ defines a writable variable of program-wide
# reach (external linkage, in a writable data section) that is not listed in
# scripts/globals.txt: the jukebox's state lives in the JukeboxState that main
# owns, not in variables that any layer can reach. Constant tables (also those
# placed in .data.rel.ro) and variables local to one file are not counted.
# Usage: scripts/check-globals.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
libs=$(find "$build/src" -name 'libzarnu_*.a' | sort)
if [ -z "$libs" ]; then
  echo "check-globals: no libraries under $build/src; build first" >&2
  exit 2
fi
# objdump -t: "ADDRESS FLAGS SECTION SIZE NAME"; the flag g marks a global
# symbol, O a data object.
# shellcheck disable=SC2086
found=$(objdump -t $libs 2>/dev/null |
  awk '$2 == "g" && $3 == "O" && ($4 ~ /^\.(bss|data|tbss|tdata)/) && $4 !~ /^\.data\.rel\.ro/ { print $NF }' |
  c++filt | sort -u)
allowed=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' scripts/globals.txt | sort -u)
new=$(comm -23 <(printf '%s\n' "$found" | sed '/^$/d') <(printf '%s\n' "$allowed"))
if [ -n "$new" ]; then
  echo "check-globals: writable program-wide variables not in scripts/globals.txt:" >&2
  sed 's/^/  /' <<<"$new" >&2
  exit 1
fi
