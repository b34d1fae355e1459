#!/usr/bin/env bash
# Installs what the chosen build needs (Debian packages) when the build would not
# find it, then configures and builds into the given folder (default: build).
#
#   scripts/setup.sh [folder [cmake options...]]
#
# With ZADOVAZI_WERROR=1 in the environment (as .ci/run sets it) a compiler warning
# stops the build; without it the folder is configured with warnings as warnings.
#
# The tests' packages are needed only when the tests are built: a folder
# configured with -DZADOVAZI_TESTS=OFF does without them (and the benchmarks'
# reference program without -DZADOVAZI_BENCH, which follows the tests).
set -euo pipefail
cd "$(dirname "$0")/.."

# What every build needs, and what the tests need on top. Plain arrays of Debian
# package names: add a package here and it is looked for and installed like the rest.
packages=(g++ cmake make pkg-config libncurses-dev nlohmann-json3-dev)
# test.sh's checks of the sources (scripts/format.sh, scripts/tidy.sh) come with them.
test_packages=(libgtest-dev libvterm-dev clang-format clang-tidy)
# What the benchmarks run beside the program as a reference (bench/startup.cpp,
# bench/purge.cpp).
bench_packages=(picocom mawk)

build="${1:-build}"
shift || true
with_tests=1
with_bench=
for arg in "$@"; do
  case "$arg" in
    -DZADOVAZI_TESTS=OFF|-DZADOVAZI_TESTS=0|-DZADOVAZI_TESTS=NO|-DZADOVAZI_TESTS=FALSE) with_tests=0 ;;
    -DZADOVAZI_TESTS=*) with_tests=1 ;;
    -DZADOVAZI_BENCH=OFF|-DZADOVAZI_BENCH=0|-DZADOVAZI_BENCH=NO|-DZADOVAZI_BENCH=FALSE) with_bench=0 ;;
    -DZADOVAZI_BENCH=*) with_bench=1 ;;
  esac
done
# The benchmarks are built with the tests unless told otherwise.
[ -n "$with_bench" ] || with_bench=$with_tests
[ "$with_tests" -eq 1 ] && packages+=("${test_packages[@]}")
[ "$with_bench" -eq 1 ] && packages+=("${bench_packages[@]}")

# Whether the build will find what the package provides, however it got there
# (a package, a build from source, another distribution's names).
present() {
  case "$1" in
    g++) command -v g++ >/dev/null 2>&1 || command -v c++ >/dev/null 2>&1 ;;
    cmake | make | pkg-config | clang-format | clang-tidy) command -v "$1" >/dev/null 2>&1 ;;
    libncurses-dev) pkg-config --exists ncursesw 2>/dev/null ;;
    libvterm-dev) pkg-config --exists vterm 2>/dev/null ;;
    nlohmann-json3-dev) [ -f /usr/include/nlohmann/json.hpp ] ;;
    libgtest-dev) pkg-config --exists gtest 2>/dev/null || [ -f /usr/include/gtest/gtest.h ] ;;
    *) dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" ;;
  esac
}

missing=()
for p in "${packages[@]}"; do
  present "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo=(sudo); fi
  if ! command -v apt-get >/dev/null 2>&1 || { [ "$(id -u)" -ne 0 ] && [ ${#sudo[@]} -eq 0 ]; }; then
    echo "ZADOVAZI needs these packages, which are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this again:  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing with apt-get (the build needs them): ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# ZADOVAZI_BUILD_LOG names a file for the build's output, shown only when the build
# fails; with ZADOVAZI_BUILD_PROGRESS=1 as well, the build's progress is shown as it
# goes (one line that counts up on a terminal, a line a step elsewhere).
werror=OFF
[ "${ZADOVAZI_WERROR:-0}" = 0 ] || werror=ON
# The options given come after, so that -DZADOVAZI_WERROR given here has the last word.
build_it() { cmake -S . -B "$build" -DZADOVAZI_WERROR="$werror" "$@" >/dev/null && cmake --build "$build" -j"$jobs"; }
progress() {
  local tty=0
  [ -t 2 ] && tty=1
  awk -v tty="$tty" '
    /^\[ *[0-9]+%\] (Building|Linking)/ {
      match($0, /[0-9]+%/)
      step = "building: " substr($0, RSTART, RLENGTH) " " $NF
      if (tty) printf "\r\033[K%s", substr(step, 1, 79); else print step
      fflush()
      shown = 1
    }
    END { if (tty && shown) printf "\r\033[K" }'
}
if [ -z "${ZADOVAZI_BUILD_LOG:-}" ]; then
  build_it "$@" >&2
elif [ -n "${ZADOVAZI_BUILD_PROGRESS:-}" ]; then
  echo "Building ZADOVAZI in $build with $jobs jobs (the whole output: $ZADOVAZI_BUILD_LOG)" >&2
  if ! build_it "$@" 2>&1 | tee "$ZADOVAZI_BUILD_LOG" | progress >&2; then
    cat "$ZADOVAZI_BUILD_LOG" >&2
    echo "The build failed; its whole output is above and in $ZADOVAZI_BUILD_LOG" >&2
    exit 1
  fi
elif ! build_it "$@" >"$ZADOVAZI_BUILD_LOG" 2>&1; then
  cat "$ZADOVAZI_BUILD_LOG" >&2
  exit 1
fi
