#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file of src/,
# as the given build folder (default: build) compiles it (its compile_commands.json),
# several files at once. Any finding fails the run; the findings are printed.
#
#   scripts/tidy.sh [build folder]
#
# TIDY_JOBS sets how many run at once (default: the cores, at most 8). Without
# clang-tidy it says so and does nothing (scripts/setup.sh installs it with the
# tests' packages).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

if ! command -v clang-tidy >/dev/null 2>&1; then
  echo "tidy: clang-tidy not found, src/ not checked (apt-get install clang-tidy)" >&2
  exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first (scripts/setup.sh $build)" >&2
  exit 1
fi
jobs="${TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "$jobs" -le 8 ] || jobs=8

# Each file's findings are gathered and printed whole, one file after another.
# A finding is made an error here, not in .clang-tidy, so that an editor that
# reads .clang-tidy shows it as the warning it is.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
find src -name '*.cpp' -print0 | sort -z |
  xargs -0 -P"$jobs" -I{} sh -c 'clang-tidy -p "$1" --quiet --warnings-as-errors="*" "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1' \
    sh "$build" {} "$out" || status=$?
if [ "$status" -ne 0 ]; then
  # clang-tidy counts its suppressed warnings on standard error; only the findings are of use.
  cat "$out"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' >&2 || true
  echo "tidy: clang-tidy found something in src/ (the findings are above)" >&2
  exit 1
fi
echo "tidy: src/ is clean under .clang-tidy"
