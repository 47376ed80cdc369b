#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*.cpp) with clang, AddressSanitizer and
# UBSan, and runs each for the given number of seconds (default 60).
# Usage: scripts/fuzz.sh [SECONDS]
# Each target keeps its corpus in build-fuzz/corpus/<name> (seeded from
# fuzz/seeds/<name> when that folder exists); crash inputs land in
# build-fuzz/artifacts/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz

# The libraries get the coverage instrumentation without libFuzzer's main;
# the fuzz targets link libFuzzer themselves (fuzz/CMakeLists.txt).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNU_FUZZ=ON -DZARNU_SANITIZE=ON -DZARNU_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

names=()
for source in fuzz/*.cpp; do
  [ -e "$source" ] || continue
  names+=("$(basename "$source" .cpp)")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "no fuzz targets in fuzz/" >&2
  exit 1
fi
cmake --build "$build" -j4 --target "${names[@]/#/fuzz_}"
# Targets with a seed generator (fuzz/generate/<name>.cpp) get its seeds too.
for name in "${names[@]}"; do
  if [ -e "fuzz/generate/$name.cpp" ]; then
    cmake --build "$build" -j4 --target "fuzz_seed_$name"
    "$build/fuzz/fuzz_seed_$name" "$build/seeds/$name" >/dev/null
  fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  dirs=("$corpus")
  [ -d "fuzz/seeds/$name" ] && dirs+=("fuzz/seeds/$name")
  [ -d "$build/seeds/$name" ] && dirs+=("$build/seeds/$name")
  echo "== fuzz_$name for ${seconds}s"
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$artifacts" "${dirs[@]}"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "all ${#names[@]} fuzz targets ran ${seconds}s without a finding"
