#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once under AddressSanitizer
# and UndefinedBehaviorSanitizer. Before them the sources' format is checked
# (scripts/format.sh), and beside them clang-tidy looks at src/ (scripts/tidy.sh);
# a finding of either fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# The end-to-end tests spend most of their time waiting on the real clock (a call's
# rings, the modem's replies), so at least four tests run at once even on fewer cores.
test_jobs=$(( jobs < 4 ? 4 : jobs ))

# No test may ever reach a real serial port.
export ZADOVAZI_COM1=/nonexistent/com1 ZADOVAZI_COM2=/nonexistent/com2
export ZADOVAZI_COM3=/nonexistent/com3 ZADOVAZI_COM4=/nonexistent/com4
export ZADOVAZI_LOCK_DIR=/nonexistent/lock  # and no test touches the machine's lock files

# The format check takes a second, so it comes first; where clang-format is not
# installed yet, it comes after scripts/setup.sh has installed it.
format_checked=0
if command -v clang-format >/dev/null 2>&1; then
  scripts/format.sh check
  format_checked=1
fi

scripts/setup.sh build -DZADOVAZI_TESTS=ON -DZADOVAZI_BENCH=ON
[ "$format_checked" -eq 1 ] || scripts/format.sh check

# Each build after the first is made while the tests before it run, at the lowest
# priority: the tests mostly wait on the clock, and any CPU they want comes first.
# A build's output is shown only when it fails.
logs=build/background-logs
mkdir -p "$logs"
# Waits for a build or check started beside the tests; its output when it failed.
finish() {
  local pid=$1 log=$2
  if ! wait "$pid"; then
    cat "$log" >&2
    echo "test.sh: the step logged in $log failed" >&2
    exit 1
  fi
}

nice -n 19 scripts/setup.sh build-sanitize -DZADOVAZI_SANITIZE=ON -DZADOVAZI_TESTS=ON -DZADOVAZI_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug >"$logs/sanitize.log" 2>&1 &
sanitize_pid=$!
# clang-tidy reads the plain build's compile_commands.json, beside the tests and
# the sanitizer build, at the same low priority.
nice -n 19 scripts/tidy.sh build >"$logs/tidy.log" 2>&1 &
tidy_pid=$!
plain=0
ctest --test-dir build --no-tests=error --output-on-failure -j"$test_jobs" --timeout 120 || plain=$?
finish "$sanitize_pid" "$logs/sanitize.log"
finish "$tidy_pid" "$logs/tidy.log"
cat "$logs/tidy.log"
[ "$plain" -eq 0 ] || exit "$plain"

# The fuzzers, where clang with libFuzzer is present, and the Debian package are
# built beside the sanitizer tests; then each fuzzer runs for a short time while
# the package is checked (lintian, systemd-analyze). A machine of fewer than four
# cores leaves them out (their builds would take the run past ten minutes there);
# scripts/fuzz.sh and scripts/package.sh run them by hand.
extras=1
[ "$(nproc 2>/dev/null || echo 2)" -ge 4 ] || extras=0
if [ "$extras" -eq 1 ]; then
  nice -n 19 scripts/fuzz.sh build >"$logs/fuzz-build.log" 2>&1 &
  fuzz_pid=$!
  nice -n 19 scripts/package.sh build >"$logs/package-build.log" 2>&1 &
  package_pid=$!
fi
sanitized=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$test_jobs" --timeout 240 || sanitized=$?
if [ "$extras" -eq 1 ]; then
  finish "$fuzz_pid" "$logs/fuzz-build.log"
  finish "$package_pid" "$logs/package-build.log"
fi
[ "$sanitized" -eq 0 ] || exit "$sanitized"
if [ "$extras" -eq 1 ]; then
  scripts/package.sh check >"$logs/package-check.log" 2>&1 &
  check_pid=$!
  fuzzed=0
  scripts/fuzz.sh run || fuzzed=$?
  checked=0
  wait "$check_pid" || checked=$?
  cat "$logs/package-check.log"
  [ "$fuzzed" -eq 0 ] || exit "$fuzzed"
  [ "$checked" -eq 0 ] || exit "$checked"
else
  echo "fuzz: fewer than four cores here, fuzzers not run (scripts/fuzz.sh runs them)"
  echo "package: fewer than four cores here, the Debian package not built (scripts/package.sh builds it)"
fi
