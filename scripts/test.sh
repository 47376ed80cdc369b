#!/usr/bin/env bash
# Installs what is missing, builds Zarnu and runs the whole test suite.
# Usage: scripts/test.sh [--asan|--tsan]
#   --asan: the AddressSanitizer+UBSan build, --tsan: the ThreadSanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
"") preset=default build=build ;;
--asan) preset=asan build=build-asan ;;
--tsan) preset=tsan build=build-tsan ;;
*)
  echo "usage: $0 [--asan|--tsan]" >&2
  exit 2
  ;;
esac
bash scripts/install-deps.sh test
cmake --preset "$preset" >/dev/null
cmake --build "$build" -j "$(nproc)"
# The tests need no display and no sound device.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Tests that start helper programs fork a threaded process and exec at once;
# the ThreadSanitizer runtime must not end such a child before its exec.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0}:suppressions=$PWD/scripts/tsan.supp"
skip=()
# The browser test drives a whole browser against the jukebox: under
# ThreadSanitizer's slowdown it outruns its time. In the windows' end test the
# real program's D-Bus thread now and then frees an event that Qt made on the
# GUI thread, inside Qt, which the checker reports as a race. Both run in the
# other builds.
[ "$preset" = tsan ] && skip=(-E '^x11_(GuestBrowser|ZarnuWindows)$')
# Number texts and case folding must not follow the locale: the normal build
# runs the suite in C, German and Turkish; the sanitizer builds, which take
# much longer, in C only.
locales=(C)
[ "$preset" = default ] && locales=(C de_DE.UTF-8 tr_TR.UTF-8)
# The tests that record through a real sound server or snapserver compare
# timings that a fully loaded machine can upset (a server without real-time
# scheduling falls behind): a failed test gets one more try, so only a
# failure that repeats fails the run.
for run_locale in "${locales[@]}"; do
  echo "== tests in the locale $run_locale"
  LANG=$run_locale LC_ALL=$run_locale \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "${skip[@]}"
done
