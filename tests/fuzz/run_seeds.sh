#!/bin/sh
# Runs one fuzz target over its seeds (written fresh) and its saved crash
# inputs, without fuzzing: a failure is a reader that crashes, leaks, trips a
# sanitizer or runs too long on one of them.
# usage: run_seeds.sh TARGET SEED_DIR REGRESSION_DIR
set -eu
target=$1 seeds=$2 regressions=$3
rm -rf "$seeds"
# -runs=0: a target without the seed writer must not start fuzzing here.
"$target" -write_seeds="$seeds" -runs=0 >/dev/null
[ -d "$seeds" ] || { echo "$target wrote no seeds"; exit 1; }
set -- "$seeds"
[ -d "$regressions" ] && set -- "$@" "$regressions"
exec "$target" -runs=0 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=128 "$@"
