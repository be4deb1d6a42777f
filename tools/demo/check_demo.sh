#!/bin/sh
# The demo end to end in fresh temporary folders: make_demo and run_demo exit
# 0, every snapshot of the demo's script is written, and the message boxes
# printed are exactly those of expected_boxes.txt. Then the program itself
# runs the same script (its example script) in a fresh demo working folder and
# prints the same boxes; "ferrimo --help" prints the usage, and no script is a
# usage error.
set -u
make_demo=$1
run_demo=$2
ferrimo=$3
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The program holds a single-instance lock file while it runs; a private
# runtime folder keeps a program or demo running elsewhere on the machine (for
# instance another checkout's tests) from making this run quit at once.
FERRIMO_RUNTIME_DIR="$dir/runtime"
export FERRIMO_RUNTIME_DIR

"$make_demo" "$dir/demo" >/dev/null || { echo "make_demo failed"; exit 1; }
"$run_demo" "$dir/demo" >"$dir/out.txt" || { echo "run_demo failed"; cat "$dir/out.txt"; exit 1; }
cat "$dir/out.txt"
# The 1.x folder beside the working folder gets the user stars' PID index,
# and no log line says that a file could not be made.
if grep 'cannot make' "$dir/out.txt"; then
  echo "the import log says that a file could not be made"
  exit 1
fi
[ -s "$dir/demo/v1/us_pid.bin" ] || { echo "the 1.x folder has no us_pid.bin"; exit 1; }

for png in 01-path-dialog 02-locations 03-locations-imported 04-instruments 05-instruments-imported \
    06-observing-lists 07-observing-lists-imported 08-logs 09-logs-imported; do
  [ -s "$dir/demo/$png.png" ] || { echo "missing $png.png"; exit 1; }
done
count=$(ls "$dir"/demo/*.png | wc -l)
[ "$count" -eq 9 ] || { echo "expected 9 pictures, found $count"; exit 1; }

grep '^\[box\]' "$dir/out.txt" >"$dir/boxes.txt" || true
if ! diff -u "$here/expected_boxes.txt" "$dir/boxes.txt"; then
  echo "the boxes differ from expected_boxes.txt"
  exit 1
fi

# The program on its example script, in the working folder of a fresh demo.
"$make_demo" "$dir/program" >/dev/null || { echo "make_demo failed"; exit 1; }
(cd "$dir/program/work" && FERRIMO_DRIVES="E=../disc" "$ferrimo" "$here/demo_script.txt") >"$dir/program.txt" ||
  { echo "the program failed on demo_script.txt"; cat "$dir/program.txt"; exit 1; }
if ! diff -u "$dir/out.txt" "$dir/program.txt"; then
  echo "the program printed other boxes and log lines than the demo"
  exit 1
fi
"$ferrimo" --help | grep -q '^usage: ferrimo' || { echo "ferrimo --help prints no usage"; exit 1; }
"$ferrimo" >/dev/null 2>&1
[ $? -eq 2 ] || { echo "ferrimo without a script does not exit with 2"; exit 1; }
echo "demo ok"
