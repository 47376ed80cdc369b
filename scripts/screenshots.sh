#!/usr/bin/env bash
# Starts the jukebox under a virtual X server on the demo library and saves
# PNG pictures of its main window: at its design size (main.png), in the
# compact layout of 300 x 140 (compact.png), with the statistics shown
# (statistics.png), with a title paused (paused.png), with votes given, sorted
# by rating (rated.png), and the settings dialog (settings.png,
# settings-folders.png) and the folder chooser (chooser.png); at a scale
# factor of 2 the paused window and the settings dialog (scale2.png,
# scale2-settings.png). Then a first start without folders (first-start.png),
# one whose music folder holds the demo titles (first-start-music.png), and a
# start with an include folder that is missing (missing-folder.png). The
# pictures are taken with a home folder of their own, whose music folder
# (XDG_MUSIC_DIR) is Musik.
# Usage: scripts/screenshots.sh [FOLDER]  (default BUILD/screenshots)
# BUILD is the build folder, build unless ZARNU_BUILD_DIR names another.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
build=$(realpath -m "${ZARNU_BUILD_DIR:-build}")
if [ "$build" = "$PWD/build" ]; then
  cmake --preset default >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNU_WERROR=ON >/dev/null
fi
cmake --build "$build" -j 4 --target zarnu-screenshots zarnu-demo
out=$(realpath -m "${1:-$build/screenshots}")
work=$build/screenshots-jukebox
mkdir -p "$work/music"
if [ -z "$(ls -A "$work/music")" ]; then
  "$build/tools/zarnu-demo/zarnu-demo" "$work/music" >/dev/null
fi
# Silent output and no fade-out: the pictures need neither.
printf '[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=1\n1=%s\n' "$work/music" >"$work/zarnu.ini"
# Each run starts from unvoted titles.
rm -f "$work/zarnu.pl"
home=$build/screenshots-home
rm -rf "$home" && mkdir -p "$home/.config" "$home/Musik" "$home/Dokumente"
cp -r "$work/music" "$home/Musik/Demo"
printf 'XDG_MUSIC_DIR="$HOME/Musik"\nXDG_DOCUMENTS_DIR="$HOME/Dokumente"\n' >"$home/.config/user-dirs.dirs"
shoot() {
  xvfb-run -a -s "-screen 0 1024x768x24" \
    env QT_SCALE_FACTOR="${scale:-1}" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
    "$build/tools/zarnu-screenshots/zarnu-screenshots" "$out" "$@"
}
(cd "$work" && shoot)
(cd "$work" && scale=2 shoot --scaled scale2)
first=$build/screenshots-first-start
rm -rf "$first" && mkdir -p "$first"
printf '[zarnu]\nFadeout=0\nSoundOutput=0\n' >"$first/zarnu.ini"
mv "$home/Musik" "$home/Musik.demo" && mkdir "$home/Musik"
(cd "$first" && shoot first-start)
rm -rf "$home/Musik" && mv "$home/Musik.demo" "$home/Musik"
music=$build/screenshots-first-start-music
rm -rf "$music" && mkdir -p "$music"
printf '[zarnu]\nFadeout=0\nSoundOutput=0\n' >"$music/zarnu.ini"
(cd "$music" && shoot first-start-music)
missing=$build/screenshots-missing-folder
rm -rf "$missing" && mkdir -p "$missing"
printf '[zarnu]\nFadeout=0\nSoundOutput=0\n[IncludeDirs]\nn=2\n1=%s\n2=/media/party\n' "$work/music" >"$missing/zarnu.ini"
(cd "$missing" && shoot missing-folder)
