#!/usr/bin/env bash
# Sets up, builds and runs every test: once as built, once under AddressSanitizer
# and UndefinedBehaviorSanitizer.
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

scripts/setup.sh build -DZADOVAZI_TESTS=ON -DZADOVAZI_BENCH=ON
ctest --test-dir build --no-tests=error --output-on-failure -j"$test_jobs" --timeout 120

scripts/setup.sh build-sanitize -DZADOVAZI_SANITIZE=ON -DZADOVAZI_TESTS=ON -DZADOVAZI_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$test_jobs" --timeout 240

# Each fuzzer for a short run, where clang with libFuzzer is present.
scripts/fuzz.sh
