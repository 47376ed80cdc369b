#!/usr/bin/env bash
# Checks the split of the package lists: trying the jukebox (scripts/run.sh)
# installs the run list alone, the tests install both, and no package is in
# both lists. Run by the suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "deps: $*" >&2
  exit 1
}
packages() { grep -v -E '^\s*(#|$)' "$1" | sort; }
run_list=$(packages "$here/deps.txt")
test_list=$(packages "$here/deps-test.txt")
both=$(comm -12 <(echo "$run_list") <(echo "$test_list"))
[ -z "$both" ] || fail "in both lists: $both"
[ "$(bash "$here/install-deps.sh" run --list | sort)" = "$run_list" ] ||
  fail "install-deps.sh run takes more than scripts/deps.txt"
[ "$(bash "$here/install-deps.sh" test --list | sort)" = "$(sort <(echo "$run_list") <(echo "$test_list"))" ] ||
  fail "install-deps.sh test does not take both lists"
calls=$(grep -E '^\s*bash scripts/install-deps.sh' "$here/run.sh" || true)
[ "$calls" = "bash scripts/install-deps.sh run" ] || fail "run.sh installs: ${calls:-nothing}"
grep -qE '^\s*bash scripts/install-deps.sh test$' "$here/test.sh" || fail "test.sh does not install the test list"
echo "deps: run list ($(echo "$run_list" | wc -l) packages) and test list split"
