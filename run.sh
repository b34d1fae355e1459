#!/usr/bin/env bash
# Sets up, builds and runs ZADOVAZI; the arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/setup.sh" "$here/build" -DZADOVAZI_TESTS=OFF >/dev/null
exec "$here/build/zadovazi" "$@"
