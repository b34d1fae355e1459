#!/usr/bin/env bash
# Sets up, builds and runs ZADOVAZI; the arguments go to the program. Builds the
# program and its tools only (the tests and benchmarks are test.sh's), and keeps
# the build's output out of the way unless the build fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$here/build"
ZADOVAZI_BUILD_LOG="$here/build/run-build.log" \
  "$here/scripts/setup.sh" "$here/build" -DZADOVAZI_TESTS=OFF -DZADOVAZI_BENCH=OFF >/dev/null
exec "$here/build/zadovazi" "$@"
