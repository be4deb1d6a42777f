#!/bin/sh
# The build and test run of `make test`, quiet when all is well: the build
# shows everything but ninja's progress lines (so a warning or an error shows
# in full), and a passing test run shows ctest's summary; a failing one shows
# ctest's whole output but the lines of the tests that passed, with the full
# output of every test that failed.
# usage: run_tests.sh <build folder> <jobs> [build target]
set -u
build=$1
jobs=$2
target=${3:-all}

cmake --build "$build" -j "$jobs" --target "$target" >"$build/build.log" 2>&1
status=$?
grep -v -e '^\[[0-9]*/[0-9]*\] ' -e '^ninja: no work to do\.$' "$build/build.log"
if [ "$status" -ne 0 ]; then
  echo "make test: the build failed (the whole log: $build/build.log)"
  exit "$status"
fi

cd "$build" || exit 1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs" --timeout 300 >ctest.log 2>&1
status=$?
if [ "$status" -eq 0 ]; then
  sed -n '/tests passed/,$p' ctest.log
else
  grep -v -E -e '^ +Start +[0-9]+: ' -e '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$' ctest.log
  echo "make test: tests failed (the whole log: $build/ctest.log)"
fi
exit "$status"
