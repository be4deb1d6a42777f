#!/bin/sh
# The build and test run of `make test`, quiet when all is well: the build
# shows everything but ninja's progress lines (so a warning or an error shows
# in full); then ctest runs the unit and end-to-end tests, and after them the
# fuzz targets over their seeds and saved regressions (label "fuzz"). A
# passing run prints one line for each, saying what it counted; a failing one
# shows ctest's whole output but the lines of the tests that passed, with the
# full output of every test that failed.
# usage: run_tests.sh <build folder> <jobs>
set -u
build=$1
jobs=$2
# ctest's limit for one test, in seconds; a test that takes more than half of
# it is named, as it would fail on a busier machine.
limit=300

cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1
status=$?
grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^ninja: no work to do\.$' "$build/build.log"
if [ "$status" -ne 0 ]; then
  echo "make test: the build failed (the whole log: $build/build.log)"
  exit "$status"
fi

cd "$build" || exit 1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One ctest run over the tests that the arguments select, logged in $1; what
# it counts is $2.
run_ctest() {
  log=$1 what=$2
  shift 2
  ctest --output-on-failure -j "$jobs" --timeout "$limit" "$@" >"$log" 2>&1
  result=$?
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
  failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log")
  seconds=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec$/\1/p' "$log")
  if [ "$result" -eq 0 ]; then
    echo "$((${total:-0} - ${failed:-0})) $what passed in ${seconds:-?} s"
  else
    grep -v -E -e '^ +Start +[0-9]+: ' -e '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' "$log"
    echo "make test: ${failed:-some} of ${total:-the} $what failed (the whole log: $build/$log)"
  fi
  # Tests that ctest did not run (a disabled test is named with its reason in
  # the README's Commands).
  sed -n '/^The following tests did not run:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\)$/  not run: \1/p' "$log"
  # Tests that took more than half the limit.
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* Passed *\([0-9.]*\) sec$/\2 \1/p' "$log" |
    awk -v half=$((limit / 2)) '$1 > half { printf "  over half its time limit (%.0f s of %d s): %s\n", $1, 2 * half, $2 }'
  return "$result"
}

run_ctest ctest.log "unit and end-to-end tests" -LE fuzz
status=$?
run_ctest ctest_fuzz.log "fuzz seed replays (every fuzz target over its seeds and saved regressions)" -L fuzz || status=$?
exit "$status"
