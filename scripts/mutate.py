#!/usr/bin/env python3
"""Do the tests notice a fault in the code you changed?

Puts one small fault at a time into lines of src/ (a comparison turned round, && for
||, a constant moved by one, a one-call statement left out), rebuilds the build
folder, runs its tests, puts the line back and lists the faults no test noticed:

  scripts/mutate.py                        lines under src/ changed since main
  scripts/mutate.py --since HEAD~3         lines changed since another revision
  scripts/mutate.py src/log/date_key.cpp   every line of these files
  options: --build DIR (default build)  --count N (default 10)  --tests REGEX
           (ctest -R; default every test but the end-to-end ones)  --list

Run it from the project's root with the tests built (scripts/setup.sh build).
Each file is put back after each fault, also when the run is stopped; until then
its copy waits in .mutate-backup/, which git ignores.
"""
import argparse
import random
import re
import shutil
import signal
import subprocess
import sys
from pathlib import Path

BACKUP = Path(".mutate-backup")

# What a fault looks like: a pattern on the line and what one of its matches becomes.
FAULTS = [
    (r"==", "!=", "== turned into !="),
    (r"!=", "==", "!= turned into =="),
    (r"<=", "<", "<= turned into <"),
    (r">=", ">", ">= turned into >"),
    (r"(?<![<>=-])<(?![<=])", "<=", "< turned into <="),
    (r"(?<![<>=-])>(?![>=])", ">=", "> turned into >="),
    (r"&&", "||", "&& turned into ||"),
    (r"\|\|", "&&", "|| turned into &&"),
    (r"\btrue\b", "false", "true turned into false"),
    (r"\bfalse\b", "true", "false turned into true"),
    (r"(?<![\w.])\d+(?![\w.])", lambda m: str(int(m.group(0)) + 1), "a number one larger"),
]
# Lines whose faults would only break the build or change nothing that runs.
QUIET = re.compile(r'^\s*(#|//|\*|/\*|namespace|using|template|static_assert)|"')
ONE_CALL = re.compile(r"^\s*[\w:.>\-\[\]]+\([^;{}]*\);\s*$")


def sh(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def changed_lines(since):
    """{file: set of line numbers} of the lines under src/ changed since `since`."""
    # From where this branch left `since` (its own changes, committed or not).
    base = sh("git", "merge-base", since, "HEAD").stdout.strip() or since
    diff = sh("git", "diff", "--unified=0", base, "--", "src").stdout
    lines, name = {}, None
    for row in diff.splitlines():
        if row.startswith("+++ "):
            name = row[6:] if row.startswith("+++ b/") else None
        elif row.startswith("@@") and name and name.endswith((".cpp", ".hpp")):
            start, _, count = re.search(r"\+(\d+)(,(\d+))?", row).groups()
            first, n = int(start), int(count) if count is not None else 1
            lines.setdefault(name, set()).update(range(first, first + n))
    return lines


def faults_in(name, numbers):
    text = Path(name).read_text().split("\n")
    for number in sorted(numbers):
        line = text[number - 1]
        if QUIET.search(line):
            continue
        if ONE_CALL.match(line):
            yield name, number, "", "the call left out"
        for pattern, change, what in FAULTS:
            for match in re.finditer(pattern, line):
                new = change(match) if callable(change) else change
                yield name, number, line[: match.start()] + new + line[match.end():], what


def tests_pass(build, tests):
    built = sh("cmake", "--build", build, "-j8")
    if built.returncode != 0:
        return None  # the fault does not compile: no test needed
    cmd = ["ctest", "--test-dir", build, "-j8", "--timeout", "120"]
    cmd += ["-R", tests] if tests else ["-E", r"^e2e\."]
    return sh(*cmd).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*")
    parser.add_argument("--since", default="main")
    parser.add_argument("--build", default="build")
    parser.add_argument("--count", type=int, default=10)
    parser.add_argument("--tests")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()

    if args.files:
        targets = {f: set(range(1, len(Path(f).read_text().split("\n")) + 1)) for f in args.files}
    else:
        targets = changed_lines(args.since)
    candidates = [f for name, numbers in targets.items() for f in faults_in(name, numbers)]
    random.Random(args.seed).shuffle(candidates)
    chosen = candidates[: args.count]
    if args.list or not chosen:
        for name, number, _, what in chosen:
            print(f"{name}:{number}: {what}")
        print(f"{len(chosen)} of {len(candidates)} faults" if chosen else "no line to put a fault into")
        return 0

    BACKUP.mkdir(exist_ok=True)
    survivors = []
    for name, number, new, what in chosen:
        saved = BACKUP / name.replace("/", "__")
        shutil.copy2(name, saved)
        # Put back with a new time stamp, so that the next build compiles it again.
        restore = lambda *_: (shutil.copyfile(saved, name), sys.exit(130))
        signal.signal(signal.SIGINT, restore)
        signal.signal(signal.SIGTERM, restore)
        try:
            text = Path(name).read_text().split("\n")
            text[number - 1] = new
            Path(name).write_text("\n".join(text))
            passed = tests_pass(args.build, args.tests)
        finally:
            shutil.copyfile(saved, name)
            saved.unlink()
        verdict = "does not compile" if passed is None else "SURVIVED" if passed else "noticed"
        print(f"{verdict:16} {name}:{number}: {what}", flush=True)
        if passed:
            survivors.append((name, number, what))
    sh("cmake", "--build", args.build, "-j8")  # the build as the sources are again
    print(f"{len(survivors)} of {len(chosen)} faults went unnoticed")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
