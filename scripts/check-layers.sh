#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder its layer may not
# use: the allowed pairs are in scripts/layers.txt. Every folder of src/ must
# be listed there.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z 'src/*.cpp' 'src/*.h' |
  xargs -0 grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v table=scripts/layers.txt '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
# The listed folder a path lies in (the longest that fits), "" when none.
function folderOf(path,   best, f) {
  best = ""
  for (f in known)
    if (index(path, f "/") == 1 && length(f) > length(best))
      best = f
  return best
}
BEGIN {
  while ((getline line < table) > 0) {
    sub(/#.*/, "", line)
    if (line ~ /^[ \t]*$/)
      continue
    split(line, parts, ":")
    folder = trim(parts[1])
    known[folder] = 1
    n = split(parts[2], uses, " ")
    for (i = 1; i <= n; ++i)
      allowed[folder, uses[i]] = 1
  }
  bad = 0
}
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  lineNo = rest; sub(/:.*/, "", lineNo)
  header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
  from = folderOf(substr(file, 5))
  if (from == "") {
    if (!(file in unlisted))
      printf "%s: its folder is not in %s\n", file, table
    unlisted[file] = 1; bad = 1
    next
  }
  if (header !~ /\//)
    next # a header beside the file
  to = folderOf(header)
  if (to == "") {
    printf "%s:%s: includes \"%s\", which is in no folder of %s\n", file, lineNo, header, table
    bad = 1
  } else if (to != from && !((from, to) in allowed)) {
    printf "%s:%s: %s may not include \"%s\" (%s)\n", file, lineNo, from, header, to
    bad = 1
  }
}
END {
  if (bad)
    exit 1
  print "layers: every include points down"
}'
