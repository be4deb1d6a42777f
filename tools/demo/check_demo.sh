#!/bin/sh
# The demo end to end in a fresh temporary folder: make_demo and run_demo exit
# 0, every snapshot of the default script is written, and the message boxes
# printed are exactly those of expected_boxes.txt.
set -u
make_demo=$1
run_demo=$2
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The program holds a single-instance lock file while it runs; a private
# runtime folder keeps a program or demo running elsewhere on the machine (for
# instance another checkout's tests) from making this run quit at once.
FERRIMO_RUNTIME_DIR="$dir/runtime"
export FERRIMO_RUNTIME_DIR

"$make_demo" "$dir" || { echo "make_demo failed"; exit 1; }
"$run_demo" "$dir" >"$dir/out.txt" || { echo "run_demo failed"; cat "$dir/out.txt"; exit 1; }
cat "$dir/out.txt"

for png in 01-path-dialog 02-locations 03-locations-imported 04-instruments 05-instruments-imported \
    06-observing-lists 07-logs; do
  [ -s "$dir/$png.png" ] || { echo "missing $png.png"; exit 1; }
done
count=$(ls "$dir"/*.png | wc -l)
[ "$count" -eq 7 ] || { echo "expected 7 pictures, found $count"; exit 1; }

grep '^\[box\]' "$dir/out.txt" >"$dir/boxes.txt" || true
if ! diff -u "$here/expected_boxes.txt" "$dir/boxes.txt"; then
  echo "the boxes differ from expected_boxes.txt"
  exit 1
fi
echo "demo ok"
