#!/usr/bin/env python3
"""Runs clang-tidy (the checks of .clang-tidy) on the C++ files a change touches.

    .ci/tidy-changed.py [BASE]      the files changed since BASE (a commit)
    .ci/tidy-changed.py --all       every C++ file of src, tools, tests and bench

Which change: with BASE given, everything that differs from BASE (commits,
staged and unstaged edits, new files). Without it, on a branch other than
main (a helper's worktree): everything since the branch left main (the merge
base with main); on main itself or on a detached HEAD, as in CI's fresh
clone: what the last landed commit brought (HEAD~1, the first parent, which
is everything a merge landed). The environment variable TIDY_BASE gives
BASE too. In a clone without history (a shallow clone of depth 1) every file
is checked.

A changed header is checked through the source of the same name beside it (one
header and one source per class); a header without one is not checked. Findings count only in the changed files.
The findings the code already had when these checks came in are listed in
.ci/tidy-baseline.txt ("path: message [check]", digits as #): those pass,
any other fails. A listed finding that is gone from a checked file fails too,
so that the list only shrinks; --prune deletes such lines.

Uses BUILD/compile_commands.json (BUILD: --build-dir, default build/): the
project is configured there (again) and moc runs first (the target
"autogen"), which takes seconds in a build folder that is up to date. Runs TIDY_JOBS (default 4) clang-tidy processes at once.

Exit codes: 0 no new finding, 1 new findings, stale baseline lines or a
clang-tidy that failed on a source, 2 wrong usage or no clang-tidy.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

CHECKED_FOLDERS = ("src/", "tools/", "tests/", "bench/")
CPP_SUFFIXES = (".cpp", ".h")
# git's empty tree: the base of a repository's first commit.
EMPTY_TREE = "4b825dc642cb6eb9a060e54bf8d69288fbee4904"
FINDING_RE = re.compile(r"^(?P<path>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): "
                        r"(?:warning|error): (?P<message>.*) \[(?P<check>[\w.,-]+)\]$")


def git(root, *args):
    return subprocess.run(["git", "-C", root] + list(args), check=True, capture_output=True,
                          text=True).stdout


def git_ok(root, *args):
    return subprocess.run(["git", "-C", root] + list(args), capture_output=True).returncode == 0


def default_base(root):
    """On a branch other than main: the merge base with main. On main, or on a
    detached HEAD as CI checks out: HEAD~1."""
    branch = git(root, "rev-parse", "--abbrev-ref", "HEAD").strip()
    if branch not in ("main", "HEAD"):
        for main in ("main", "origin/main"):
            if git_ok(root, "rev-parse", "--verify", "-q", main):
                return git(root, "merge-base", "HEAD", main).strip()
    if git_ok(root, "rev-parse", "--verify", "-q", "HEAD~1"):
        return "HEAD~1"
    print("tidy: no previous commit; checking every file", file=sys.stderr)
    return EMPTY_TREE


def changed_files(root, base):
    names = set(git(root, "diff", "--name-only", base).split("\n"))
    names |= set(git(root, "ls-files", "--others", "--exclude-standard").split("\n"))
    return sorted(name for name in names if is_checked(name) and os.path.exists(os.path.join(root, name)))


def all_files(root):
    return sorted(name for name in git(root, "ls-files").split("\n") if is_checked(name))


def is_checked(name):
    return name.startswith(CHECKED_FOLDERS) and name.endswith(CPP_SUFFIXES)


def compile_database(root, build):
    database = os.path.join(build, "compile_commands.json")
    configure = ["cmake", "-S", root, "-B", build]
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        configure.append("-DCMAKE_BUILD_TYPE=RelWithDebInfo")
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "autogen", "-j", jobs()], check=True,
                   stdout=subprocess.DEVNULL)
    with open(database, encoding="utf-8") as entries:
        return {os.path.relpath(os.path.realpath(entry["file"]), root) for entry in json.load(entries)}


def units_for(files, compiled):
    """The sources to run clang-tidy on, and the changed files those judge."""
    units, judged = set(), set()
    for name in files:
        source = name if name.endswith(".cpp") else name[: -len(".h")] + ".cpp"
        if source in compiled:
            units.add(source)
            judged.add(name)
    return sorted(units), judged


def jobs():
    return os.environ.get("TIDY_JOBS", "4")


def run_tidy(root, build, unit):
    """clang-tidy's findings on one source; None, after saying why, when it
    failed without a finding to show for it (a crash, a missing database)."""
    result = subprocess.run(["clang-tidy", "-p", build, "--quiet", os.path.join(root, unit)],
                            capture_output=True, text=True, cwd=root)
    if result.returncode != 0 and not any(FINDING_RE.match(line) for line in result.stdout.split("\n")):
        print("tidy: clang-tidy failed on %s (exit code %d):\n%s"
              % (unit, result.returncode, (result.stderr or result.stdout).strip()[-2000:]))
        return None
    return result.stdout


def findings_of(root, output):
    """Distinct findings as (path, line, col, key); a header's finding is
    reported once however many sources include it."""
    found = set()
    for line in output.split("\n"):
        match = FINDING_RE.match(line)
        if not match:
            continue
        path = os.path.relpath(os.path.realpath(os.path.join(root, match.group("path"))), root)
        key = "%s: %s [%s]" % (path, re.sub(r"\d+", "#", match.group("message")), match.group("check"))
        found.add((path, int(match.group("line")), int(match.group("col")), key, line))
    return found


def read_baseline(path):
    if not os.path.exists(path):
        return collections.Counter()
    with open(path, encoding="utf-8") as lines:
        return collections.Counter(line.rstrip("\n") for line in lines
                                   if line.strip() and not line.startswith("#"))


def write_baseline(path, header, counts):
    with open(path, "w", encoding="utf-8") as out:
        out.write(header)
        for key in sorted(counts.elements()):
            out.write(key + "\n")


BASELINE_HEADER = ("# clang-tidy findings the code had when the checks came in (see .ci/tidy-changed.py).\n"
                   "# The list only shrinks: a finding fixed in a checked file must leave it.\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description="clang-tidy on the files a change touches.")
    parser.add_argument("base", nargs="?", default=os.environ.get("TIDY_BASE"), help="the commit to compare with")
    parser.add_argument("--all", action="store_true", help="check every file")
    parser.add_argument("--build-dir", default=os.path.join(root, "build"))
    parser.add_argument("--baseline", default=os.path.join(here, "tidy-baseline.txt"))
    parser.add_argument("--prune", action="store_true", help="delete the baseline lines that no longer occur")
    parser.add_argument("--record", action="store_true",
                        help="write every finding of this run into the baseline (with --all, to start one)")
    args = parser.parse_args()
    if args.record and not args.all:
        print("tidy: --record writes the whole baseline; use it with --all", file=sys.stderr)
        return 2
    if shutil.which("clang-tidy") is None:
        print("tidy: clang-tidy not found (Debian package clang-tidy)", file=sys.stderr)
        return 2

    if args.all:
        files, what = all_files(root), "every file"
    else:
        base = args.base or default_base(root)
        if not git_ok(root, "rev-parse", "--verify", "-q", base + "^{tree}"):
            print("tidy: unknown base %s" % base, file=sys.stderr)
            return 2
        files, what = changed_files(root, base), "changed since %s" % base
    build = os.path.abspath(args.build_dir)
    units, judged = units_for(files, compile_database(root, build) if files else set())
    print("tidy: %d file(s) %s, %d source(s) to check" % (len(files), what, len(units)))

    found = set()
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(jobs())) as pool:
        for output in pool.map(lambda unit: run_tidy(root, build, unit), units):
            if output is None:
                failed += 1
            else:
                found |= findings_of(root, output)
    found = sorted(finding for finding in found if finding[0] in judged)
    counts = collections.Counter(finding[3] for finding in found)

    baseline = read_baseline(args.baseline)
    if args.record and not failed:
        write_baseline(args.baseline, BASELINE_HEADER, counts)
        print("tidy: %d finding(s) recorded in %s" % (sum(counts.values()), args.baseline))
        return 0
    allowed = collections.Counter({key: n for key, n in baseline.items() if key.split(": ")[0] in judged})
    new = counts - allowed
    stale = allowed - counts
    for _, _, _, key, text in found:
        if new[key] > 0:
            print(text)
    for key in sorted(stale.elements()):
        print("fixed, no longer in the code (delete it from the baseline, or --prune): %s" % key)
    if args.prune and stale:
        write_baseline(args.baseline, BASELINE_HEADER, baseline - stale)
        print("tidy: %d stale line(s) deleted from %s" % (sum(stale.values()), args.baseline))
        stale = collections.Counter()
    print("tidy: %d finding(s), %d new, %d stale baseline line(s)%s"
          % (sum(counts.values()), sum(new.values()), sum(stale.values()),
             ", clang-tidy failed on %d source(s)" % failed if failed else ""))
    return 1 if new or stale or failed else 0


if __name__ == "__main__":
    sys.exit(main())
