#!/usr/bin/env bash
# Installs what is missing, builds Zarnu and starts the jukebox.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)"
exec build/tools/zarnu-tool/zarnu-tool "$@"
