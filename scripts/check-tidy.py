#!/usr/bin/env python3
"""Fails on any clang-tidy finding (checks in .clang-tidy) in the sources of
src/ and tools/ and in the headers they include, over the compile database of
a configured build. The build's generated sources (moc), the tests, the
benchmarks and the fuzz targets stay out.

A clang-tidy run over a file costs seconds, its preprocessing a fraction of
one: a file found clean is remembered under the hash of its preprocessed text
with comments (so a NOLINT counts), its compile command, the checks and the
clang-tidy version, and is not checked again until one of them changes.

Usage: scripts/check-tidy.py [BUILD_DIR] [-j JOBS]
  BUILD_DIR defaults to build (cmake --preset default writes its database),
  JOBS to the number of processors. The clean files are kept in
  $ZARNU_TIDY_CACHE, by default $XDG_CACHE_HOME/zarnu-tidy (~/.cache/zarnu-tidy);
  ZARNU_TIDY_CACHE= (empty) checks every file.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Stamps not used for this long are dropped at the end of a run.
keep_days = 30


def cache_dir():
    if "ZARNU_TIDY_CACHE" in os.environ:
        return os.environ["ZARNU_TIDY_CACHE"] or None
    base = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    return os.path.join(base, "zarnu-tidy")


def compile_args(entry):
    """The entry's compiler arguments without the compiler, -c and -o."""
    if "arguments" in entry:
        args = list(entry["arguments"])
    else:
        args = shlex.split(entry["command"])
    out, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c":
            out.append(a)
    return out


def key_of(entry, common):
    """The hash that decides whether the entry's last clean result still holds,
    or None when the file does not preprocess (clang-tidy then says why)."""
    pre = subprocess.run(
        ["clang++", *compile_args(entry), "-Wno-unknown-warning-option", "-E", "-C", "-o", "-"],
        cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if pre.returncode != 0:
        return None
    h = hashlib.sha256(common)
    h.update(json.dumps(entry.get("arguments") or entry["command"]).encode())
    h.update(pre.stdout)
    return h.hexdigest()


# clang's count of the warnings it left out helps nobody in a log.
noise = re.compile(r"^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$")


def check(entry, build, header_filter, common, cache):
    """Returns (file, findings or None, whether it came from the cache)."""
    path = entry["file"]
    key = key_of(entry, common) if cache else None
    stamp = os.path.join(cache, key[:2], key) if key else None
    if stamp and os.path.exists(stamp):
        os.utime(stamp)
        return path, None, True
    run = subprocess.run(
        ["clang-tidy", "-p", build, "--quiet", "--header-filter=" + header_filter, path],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    text = "\n".join(l for l in run.stdout.splitlines() if not noise.match(l))
    if run.returncode != 0 or text.strip():
        return path, text or f"clang-tidy ended with {run.returncode}", False
    if stamp:
        os.makedirs(os.path.dirname(stamp), exist_ok=True)
        open(stamp, "w").close()
    return path, None, False


def prune(cache):
    limit = time.time() - keep_days * 86400
    for d, _, files in os.walk(cache):
        for f in files:
            p = os.path.join(d, f)
            if os.path.getmtime(p) < limit:
                os.remove(p)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    opts = ap.parse_args()
    build = os.path.abspath(os.path.join(root, opts.build))
    database = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(database):
        sys.exit(f"no {database}: configure with cmake --preset default first")
    with open(database) as f:
        entries = json.load(f)
    ours = re.compile("^" + re.escape(root) + "/(src|tools)/")
    entries = [e for e in entries if ours.match(e["file"])]
    # Headers are named as included: from src/ and tools/, and from the
    # build's include folders, which link to the folders of src/.
    header_filter = "^(%s/(src|tools)/|%s/include/zarnu_)" % (re.escape(root), re.escape(build))
    version = subprocess.run(["clang-tidy", "--version"], stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    with open(os.path.abspath(__file__), "rb") as f:
        script = f.read()
    common = b"\0".join([version, config, script, header_filter.encode()])
    cache = cache_dir()
    start = time.monotonic()
    failed, cached = 0, 0
    with concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
        runs = [pool.submit(check, e, build, header_filter, common, cache) for e in entries]
        for run in concurrent.futures.as_completed(runs):
            path, findings, hit = run.result()
            cached += hit
            if findings:
                failed += 1
                print(findings, flush=True)
    if cache:
        prune(cache)
    seconds = time.monotonic() - start
    summary = f"{len(entries)} files, {cached} known clean, {seconds:.0f} s"
    if failed:
        sys.exit(f"tidy: findings in {failed} of {summary}")
    print(f"tidy: clean ({summary})")


if __name__ == "__main__":
    main()
