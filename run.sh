#!/usr/bin/env bash
# Sets up, builds and runs ZADOVAZI; the arguments go to the program. Builds the
# program and its tools only (the tests and benchmarks are test.sh's). Before the
# program starts it says what it does: the Debian packages it installs (when the
# build would miss them) and the build's progress; the build's whole output is
# kept in build/run-build.log and shown when the build fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$here/build"
echo "run.sh: checking the packages the build needs, then building into $here/build" >&2
ZADOVAZI_BUILD_LOG="$here/build/run-build.log" ZADOVAZI_BUILD_PROGRESS=1 \
  "$here/scripts/setup.sh" "$here/build" -DZADOVAZI_TESTS=OFF -DZADOVAZI_BENCH=OFF >/dev/null
echo "run.sh: built; starting $here/build/zadovazi" >&2
exec "$here/build/zadovazi" "$@"
