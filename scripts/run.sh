#!/usr/bin/env bash
# Installs what is missing, builds Zarnu and starts the jukebox on the demo
# library, in a working folder of its own (build/demo-jukebox) that holds its
# zarnu.ini and zarnu.pl. The demo music is written there on the first start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build build -j "$(nproc)" --target zarnu zarnu-demo zarnu-tool zarnu-tool-read
work=build/demo-jukebox
mkdir -p "$work/music"
if [ -z "$(ls -A "$work/music")" ]; then
  echo "Writing the demo music into $work/music ..."
  build/tools/zarnu-demo/zarnu-demo "$work/music" >/dev/null
fi
# A configuration that includes the demo music; later changes made in the
# settings dialog are kept.
if [ ! -f "$work/zarnu.ini" ]; then
  printf '[IncludeDirs]\nn=1\n1=%s\n' "$PWD/$work/music" >"$work/zarnu.ini"
fi
cd "$work"
exec ../src/ui/zarnu
