#!/usr/bin/env bash
# Installs the Debian packages Zarnu needs that are not installed yet.
# Usage: scripts/install-deps.sh run|test [--list]
#   run:  what building and running needs (scripts/deps.txt)
#   test: that and what the tests need (scripts/deps-test.txt), the locales
#         the suite runs in and the browser test's driver
#   --list: prints the packages of the choice and installs nothing
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
run) lists=("$here/deps.txt") ;;
test) lists=("$here/deps.txt" "$here/deps-test.txt") ;;
*)
  echo "usage: $0 run|test [--list]" >&2
  exit 2
  ;;
esac
choice=$1
mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
if [ "${2:-}" = --list ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
# Debian's nodejs comes without npm; another build of nodejs may bring its own.
[ "$choice" = run ] || command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "$choice" = test ] || exit 0
# The locales scripts/test.sh runs the suite in besides C: German writes a
# decimal comma, Turkish folds "I" to a dotless "ı".
regenerate=0
available_locales=$(locale -a 2>/dev/null || true)
for wanted_locale in de_DE.UTF-8 tr_TR.UTF-8; do
  grep -qix "${wanted_locale%.UTF-8}.utf8" <<<"$available_locales" && continue
  if grep -q "^# *$wanted_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    "${sudo_cmd[@]}" sed -i "s/^# *\($wanted_locale UTF-8\)/\1/" /etc/locale.gen
  elif ! grep -q "^$wanted_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$wanted_locale UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  regenerate=1
done
[ "$regenerate" -eq 0 ] || "${sudo_cmd[@]}" locale-gen
# The browser test's driver, at the versions of its lock file, using Debian's
# chromium rather than a browser of its own.
if [ ! -d "$here/../tests/browser/node_modules/puppeteer-core" ]; then
  (cd "$here/../tests/browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
fi
