#!/usr/bin/env bash
# Sorts the platform's files into folders by job and points every include at their
# new places: the shared vocabulary goes to src/base/, each platform service to
# src/platform/<job>/, and their tests to the same folders under tests/. A one-off
# for the branches that still add or change files in the old flat folder: run it
# after merging one of them, then build.
#
#   scripts/restructure.sh        (from the project's root)
#
# The working tree must match the index (staged changes, as a merge leaves them,
# are fine). Before it touches anything it stops, naming the files, when a file of
# src/platform/ or tests/platform/ is missing from the tables below (add it to a
# table and run again), or when a file is found at its old and at its new place
# (merge the two by hand first). It stages what it moves and rewrites; a second run
# finds nothing to do and changes nothing. The CMake files are not its business:
# each folder's library globs its own files.
set -euo pipefail

# src/platform/<file> moves to src/<folder>/<file>; "platform" means it stays.
# Entries for files that are not in the tree are skipped.
sources='
CMakeLists.txt           platform
services.hpp             platform

ascii_case.hpp           base
blank_text.hpp           base
colour.hpp               base
cp437.cpp                base
cp437.hpp                base
env_lookup.hpp           base
error_codes.hpp          base
error_messages.cpp       base
error_messages.hpp       base
error_trap.hpp           base
housekeeping.hpp         base

clock.cpp                platform/clock
clock.hpp                platform/clock
system_clock.cpp         platform/clock
system_clock.hpp         platform/clock

housekept_keyboard.hpp   platform/terminal
key_decoder.cpp          platform/terminal
key_decoder.hpp          platform/terminal
keyboard.hpp             platform/terminal
screen_widths.hpp        platform/terminal
terminal.cpp             platform/terminal
terminal.hpp             platform/terminal
terminal_signals.cpp     platform/terminal
terminal_signals.hpp     platform/terminal
text_screen.cpp          platform/terminal
text_screen.hpp          platform/terminal
wake_sources.cpp         platform/terminal
wake_sources.hpp         platform/terminal

line_watch.cpp           platform/serial
line_watch.hpp           platform/serial
posix_serial.cpp         platform/serial
posix_serial.hpp         platform/serial
serial.hpp               platform/serial
serial_port_table.cpp    platform/serial
serial_port_table.hpp    platform/serial
uucp_lock.cpp            platform/serial
uucp_lock.hpp            platform/serial

files.hpp                platform/files
open_if_there.hpp        platform/files
posix_files.cpp          platform/files
posix_files.hpp          platform/files

posix_processes.cpp      platform/processes
posix_processes.hpp      platform/processes
processes.hpp            platform/processes
service_manager.cpp      platform/processes
service_manager.hpp      platform/processes
stop_request.cpp         platform/processes
stop_request.hpp         platform/processes
'

# tests/platform/<file> moves to tests/<folder>/<file>.
tests='
cp437_test.cpp           base
clock_test.cpp           platform/clock
key_decoder_test.cpp     platform/terminal
story_keyboard_test.cpp  platform/terminal
terminal_test.cpp        platform/terminal
text_screen_test.cpp     platform/terminal
wake_sources_test.cpp    platform/terminal
fake_serial_test.cpp     platform/serial
line_watch_test.cpp      platform/serial
serial_test.cpp          platform/serial
uucp_lock_test.cpp       platform/serial
files_test.cpp           platform/files
processes_test.cpp       platform/processes
service_manager_test.cpp platform/processes
stop_request_test.cpp    platform/processes
'

fail() {
  echo "restructure: $1" >&2
  shift
  printf '  %s\n' "$@" >&2
  exit 1
}

[ -f CMakeLists.txt ] && [ -d src ] && [ -d tests ] || fail "run it from the project's root"

# Only what git knows is moved and rewritten, so nothing may wait outside the index.
unstaged=$(git status --porcelain --untracked-files=all -- src tests bench fuzz tools | grep -v '^[MADRC] ' || true)
[ -z "$unstaged" ] || fail "the working tree differs from the index (commit, stage or stash it first):" "$unstaged"

# folder_of <table> <file>: the folder the table gives the file, or nothing.
folder_of() {
  awk -v f="$2" 'NF == 2 && $1 == f { print $2 }' <<<"$1"
}

# plan <table> <old folder> <root>: looks at every file of the old folder and adds
# "old new" to the moves for each that the table sends elsewhere; a file the table
# does not know, or one already at its new place as well, is noted instead.
unmapped=()
both=()
moves=()
plan() {
  local table=$1 from=$2 root=$3 path name folder to
  [ -d "$from" ] || return 0
  while IFS= read -r -d '' path; do
    name=${path##*/}
    folder=$(folder_of "$table" "$name")
    if [ -z "$folder" ]; then
      unmapped+=("$path")
    elif [ "$folder" != platform ]; then
      to="$root/$folder/$name"
      if [ -e "$to" ]; then both+=("$path and $to"); else moves+=("$path $to"); fi
    fi
  done < <(find "$from" -maxdepth 1 -type f -print0 | sort -z)
}
plan "$sources" src/platform src
plan "$tests" tests/platform tests

[ ${#unmapped[@]} -eq 0 ] ||
  fail "these files are in no table of scripts/restructure.sh (give each a folder there, then run it again):" "${unmapped[@]}"
[ ${#both[@]} -eq 0 ] ||
  fail "these files are at their old and at their new place (keep one, with both sides' changes, then run it again):" "${both[@]}"

for move in "${moves[@]}"; do
  read -r from to <<<"$move"
  mkdir -p "$(dirname "$to")"
  git mv "$from" "$to"
done

# Every include of a moved source names its new place. The old names are looked for
# as whole quoted paths, so a rewritten include never matches again. A run of
# includes that was in alphabetical order is put in order again after the rewrite;
# any other is left in its order. A run that comes to name a file twice is both
# sides of a merge's include conflict, kept together: it keeps each include once,
# in order.
rewrite='
BEGIN {
  rows = split(table, row, "\n")
  for (i = 1; i <= rows; i++)
    if (split(row[i], field, " ") == 2 && field[2] != "platform")
      newPath["platform/" field[1]] = field[2] "/" field[1]
}
function rewritten(line,   path) {
  match(line, /"[^"]*"/)
  path = substr(line, RSTART + 1, RLENGTH - 2)
  if (!(path in newPath)) return line
  return substr(line, 1, RSTART) newPath[path] substr(line, RSTART + RLENGTH - 1)
}
function flush(   i, j, t, ordered, kept, seen) {
  ordered = 1
  for (i = 2; i <= count; i++) if (run[i - 1] > run[i]) ordered = 0
  kept = 0
  for (i = 1; i <= count; i++) {
    t = rewritten(run[i])
    if (t in seen) { ordered = 1; continue }
    seen[t] = 1
    run[++kept] = t
  }
  count = kept
  if (ordered)
    for (i = 2; i <= count; i++)
      for (j = i; j > 1 && run[j - 1] > run[j]; j--) { t = run[j]; run[j] = run[j - 1]; run[j - 1] = t }
  for (i = 1; i <= count; i++) print run[i]
  count = 0
}
/^[ \t]*#[ \t]*include[ \t]*"[^"]*"/ { run[++count] = $0; next }
{ if (count) flush(); print }
END { if (count) flush() }
'
pattern=''
while read -r name folder; do
  [ -n "$name" ] && [ "$folder" != platform ] || continue
  pattern+="${pattern:+|}platform/${name//./\\.}"
done <<<"$sources"

rewritten=()
while IFS= read -r -d '' file; do
  LC_ALL=C awk -v table="$sources" "$rewrite" "$file" >"$file.restructure"
  cat "$file.restructure" >"$file"
  rm "$file.restructure"
  rewritten+=("$file")
done < <(git ls-files -z -- src tests bench fuzz tools |
           grep -zE '\.(cpp|hpp|h|cc)$' |
           xargs -0 -r grep -lZE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)\"" || true)
[ ${#rewritten[@]} -eq 0 ] || git add -- "${rewritten[@]}"

# In a merge, an include that one side took out can come back: the other side's
# rewrite moved it within its run, so git sees no conflict. An include that the
# merge base had and one side no longer has is taken out, as a merge would have;
# the build tells if one of them was needed after all.
revived=()
merge=$(git rev-parse -q --verify MERGE_HEAD || true)
if [ -n "$merge" ]; then
  base=$(git merge-base HEAD "$merge" | head -n 1)
  # includes_of <rev> <path> [<old path>]: the include paths of the file as it was
  # at rev (at either path), as they read after the rewrite.
  includes_of() {
    { git show "$1:$2" 2>/dev/null || { [ -n "${3:-}" ] && git show "$1:$3" 2>/dev/null; } || true; } |
      LC_ALL=C awk -v table="$sources" "$rewrite" |
      sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' | LC_ALL=C sort -u
  }
  while IFS= read -r file; do
    [ -f "$file" ] || continue
    name=${file##*/}
    old=''
    case $file in
      src/*) [ -n "$(folder_of "$sources" "$name")" ] && old=src/platform/$name ;;
      tests/*) [ -n "$(folder_of "$tests" "$name")" ] && old=tests/platform/$name ;;
    esac
    before=$(includes_of "$base" "$file" "$old")
    [ -n "$before" ] || continue
    ours=$(includes_of HEAD "$file" "$old")
    theirs=$(includes_of "$merge" "$file" "$old")
    now=$(includes_of "" "$file")
    # In the base and in the result, but not on both sides.
    taken_out=$(LC_ALL=C comm -23 <(LC_ALL=C comm -12 <(echo "$now") <(echo "$before")) \
                  <(LC_ALL=C comm -12 <(echo "$ours") <(echo "$theirs")))
    while IFS= read -r path; do
      [ -n "$path" ] || continue
      sed -i "\|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$path\"|d" "$file"
      git add -- "$file"
      revived+=("$file: $path")
    done <<<"$taken_out"
  done < <({ git diff --cached --name-only HEAD; git diff --cached --name-only "$merge"; } |
             grep -E '\.(cpp|hpp|h|cc)$' | LC_ALL=C sort -u)
fi
[ ${#revived[@]} -eq 0 ] || {
  echo "restructure: took out includes that one side of the merge had taken out:"
  printf '  %s\n' "${revived[@]}"
}

if [ ${#moves[@]} -eq 0 ] && [ ${#rewritten[@]} -eq 0 ] && [ ${#revived[@]} -eq 0 ]; then
  echo "restructure: nothing to do"
else
  echo "restructure: moved ${#moves[@]} files, rewrote the includes of ${#rewritten[@]}; staged (git diff --cached)"
fi
