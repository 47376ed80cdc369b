#!/usr/bin/env bash
# Fails on any clang-tidy finding (checks in .clang-tidy) in the sources of
# src/ and tools/ and in the headers they include, over the compile database
# of a configured build. The build's generated sources (moc), the tests, the
# benchmarks and the fuzz targets stay out.
# Usage: scripts/check-tidy.sh [BUILD_DIR]   (default: build, cmake --preset default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure with cmake --preset default first" >&2
  exit 2
fi
# The compile database names files by absolute path.
root=$(pwd | sed 's/[][\.*^$+?(){}|]/\\&/g')
# run-clang-tidy colours its output and prints each command it runs, with
# clang's count of the warnings it left out; none of that helps in a log.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$root/(src|tools)/" 2>&1 |
  sed -E -e 's/\x1b\[[0-9;]*m//g' -e '/^clang-tidy(-[0-9]+)? .* -quiet /d' \
    -e '/^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$/d'
echo "tidy: clean"
