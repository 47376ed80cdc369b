#!/usr/bin/env bash
# Installs what is missing, builds Zarnu and runs the whole test suite.
# Usage: scripts/test.sh [--asan]   (--asan: the AddressSanitizer+UBSan build)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
[ "${1:-}" = "--asan" ] && preset=asan
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build "build$([ "$preset" = asan ] && echo -asan)" -j "$(nproc)"
# The tests need no display and no sound device.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "build$([ "$preset" = asan ] && echo -asan)" --output-on-failure -j "$(nproc)"
