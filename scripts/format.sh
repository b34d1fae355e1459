#!/usr/bin/env bash
# The C++ sources of src/, tests/, tools/, bench/ and fuzz/ against the repository's
# .clang-format.
#
#   scripts/format.sh check   lists every file clang-format would change, and fails
#                             if there is one (test.sh runs this)
#   scripts/format.sh fix     formats those files in place
#
# CLANG_FORMAT names the program (default: clang-format). The check is kept with
# Debian's clang-format 14; another version may lay out a line differently. Without
# clang-format it says so and does nothing (scripts/setup.sh installs it with the
# tests' packages).
set -euo pipefail
cd "$(dirname "$0")/.."
step="${1:-check}"
format="${CLANG_FORMAT:-clang-format}"

if ! command -v "$format" >/dev/null 2>&1; then
  echo "format: $format not found, the sources' format not checked (apt-get install clang-format)" >&2
  exit 0
fi

# The files git knows, in a checkout; every file under the folders otherwise (a
# source package, a copy).
folders=(src tests tools bench fuzz)
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do [ -f "$f" ] && files+=("$f"); done \
    < <(git ls-files -z --cached --others --exclude-standard -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.hpp}" "${folders[@]/%//*.h}")
else
  while IFS= read -r -d '' f; do files+=("$f"); done \
    < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
fi
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ files found" >&2; exit 1; }

case "$step" in
  check)
    # clang-format's view of the first differences, then each file that differs.
    status=0
    report=$(printf '%s\0' "${files[@]}" | xargs -0 "$format" --dry-run --Werror 2>&1) || status=$?
    if [ "$status" -ne 0 ]; then
      printf '%s\n' "$report" | sed -n '1,24p' >&2
      differ=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
      printf '%s\n' "$differ" | sed 's/^/format: not as .clang-format lays it out: /' >&2
      echo "format: $(printf '%s\n' "$differ" | grep -c .) of ${#files[@]} files differ; scripts/format.sh fix formats them ($("$format" --version))" >&2
      exit 1
    fi
    echo "format: the ${#files[@]} C++ files are as .clang-format lays them out"
    ;;
  fix)
    printf '%s\0' "${files[@]}" | xargs -0 "$format" -i
    echo "format: ${#files[@]} C++ files formatted"
    ;;
  *)
    echo "usage: scripts/format.sh check|fix" >&2
    exit 2
    ;;
esac
