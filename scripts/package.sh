#!/usr/bin/env bash
# Builds the Debian package of Zarnu with CPack into build-package/ and checks
# it with lintian. Its dependencies come from the shared libraries that the
# programs link (dpkg-shlibdeps), so no list of them is kept by hand.
# Usage: scripts/package.sh   (prints the path of the .deb on its last line)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
out=build-package
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARNU_BENCH=OFF >/dev/null
cmake --build "$out" -j "${JOBS:-4}" --target zarnu zarnu-tool zarnu-tool-read zarnu_data
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls -t "$out"/zarnu_*.deb | head -n 1)
# lintian reports errors with E: and exits non-zero on them; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$PWD/$deb"
