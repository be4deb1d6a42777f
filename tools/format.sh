#!/bin/sh
# The tree's C++ sources against its .clang-format: `check` names every file
# that the formatter would change (the format test of `make test`), `fix`
# formats them in place (`make format`). The sources are every .cpp and .h of
# the tree but hidden folders and build folders (build/, or any folder with a
# CMakeCache.txt). The style is that of clang-format 14; another version may
# lay lines out otherwise, so the check is skipped (code 77) without it.
# usage: format.sh check|fix <source folder> [clang-format program]
set -u
mode=${1:-}
root=${2:-}
program=${3:-}
if [ "$mode" != check ] && [ "$mode" != fix ] || [ -z "$root" ]; then
  echo "usage: format.sh check|fix <source folder> [clang-format program]" >&2
  exit 2
fi
if [ -z "$program" ]; then
  program=$(command -v clang-format-14 || command -v clang-format || true)
fi
if [ -z "$program" ] || ! "$program" --version >/dev/null 2>&1; then
  echo "format: clang-format 14 is not installed (make test installs it)"
  exit 77
fi
case $("$program" --version) in
  *"version 14."*) ;;
  *)
    echo "format: $program is not clang-format 14: $("$program" --version)"
    exit 77
    ;;
esac
cd "$root" || exit 2

# The sources, one a line, as paths from the source folder.
sources() {
  find . \( -path './.*' -o -path ./build -o \( -type d -exec test -e '{}/CMakeCache.txt' ';' \) \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort
}

# Formatters run at once: JOBS when it is set (make format passes its own),
# else every core.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "$mode" = fix ]; then
  sources | xargs -P "$jobs" -n 40 "$program" -i --style=file
  exit $?
fi

# One line of the formatter's for the first place it would change in each
# file; the file names are taken from them.
output=$(sources | xargs -P "$jobs" -n 40 "$program" --dry-run -Werror --ferror-limit=1 --style=file 2>&1)
status=$?
differing=$(printf '%s\n' "$output" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*$/\1/p' |
  LC_ALL=C sort -u)
if [ -n "$differing" ]; then
  printf '%s\n' "$differing" | sed 's/$/: differs from .clang-format/'
  echo "format: $(printf '%s\n' "$differing" | wc -l) file(s) differ from .clang-format (make format formats them)"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output"
  echo "format: $program failed"
  exit 1
fi
echo "format: $(sources | wc -l) sources as .clang-format lays them out"
