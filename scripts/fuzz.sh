#!/usr/bin/env bash
# Builds the libFuzzer fuzzers with clang (folder build-fuzz) and runs each for a
# short time (FUZZ_SECONDS, default 20), all at once, under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails when a fuzzer finds a fault and names the file
# that reproduces it. Without clang and its libFuzzer it says so and does nothing.
# "scripts/fuzz.sh build" only builds them, "scripts/fuzz.sh run" only runs what
# was built; with neither it does both.
set -euo pipefail
cd "$(dirname "$0")/.."
step="${1:-all}"

seconds="${FUZZ_SECONDS:-20}"
build=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, fuzzers not run" >&2
  exit 0
fi

targets=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  targets+=("$name")
done

if [ "$step" != run ]; then
  werror=OFF
  [ "${ZADOVAZI_WERROR:-0}" = 0 ] || werror=ON
  CXX=clang++ cmake -S . -B "$build" -DZADOVAZI_WERROR="$werror" -DZADOVAZI_FUZZ=ON -DZADOVAZI_TESTS=OFF -DZADOVAZI_BENCH=OFF >/dev/null
  if grep -q '^ZADOVAZI_HAVE_LIBFUZZER:INTERNAL=1$' "$build/CMakeCache.txt"; then
    cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}" >&2
  fi
fi
if ! grep -qs '^ZADOVAZI_HAVE_LIBFUZZER:INTERNAL=1$' "$build/CMakeCache.txt"; then
  echo "fuzz: clang has no libFuzzer here, fuzzers not run" >&2
  exit 0
fi
[ "$step" != build ] || exit 0

# What a run finds stays in the build folder: new inputs in work/<target>, faults
# in crashes/; the seed corpus in the tree is only read.
work="$build/fuzz-work"
mkdir -p "$work/crashes" "$work/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/$t-" "$work/$t" "fuzz/corpus/$t" >"$work/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/logs/$t.log" | grep -o '[0-9]*$' || true)
    echo "fuzz $t: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    failed=1
    tail -n 20 "$work/logs/$t.log"
    echo "fuzz $t: FAILED (whole output in $work/logs/$t.log)"
    for input in $(sed -n 's/.*Test unit written to //p' "$work/logs/$t.log"); do
      echo "  the input that shows it: $input"
      echo "  replay it: build/fuzz/fuzz_replay_$t $input"
    done
  fi
done
exit "$failed"
