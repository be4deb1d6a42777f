#!/bin/sh
# make fuzz: runs every fuzz target of BUILD for SECONDS, JOBS at a time
# (niced), each input limited to 1 second and the process to 2 GB, then prints
# per target its executions, coverage and any finding with its file.
# Corpora grow in BUILD/corpus/<target>, logs go to BUILD/logs, findings to
# BUILD/findings/<target>. Exits 1 when any target found something.
# usage: run_long.sh BUILD SECONDS JOBS
set -eu
# Absolute paths: the targets change their current folder for every input.
build=$(cd "$1" && pwd) seconds=$2 jobs=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# One target (the script calls itself with a fourth argument for each).
if [ $# -ge 4 ]; then
    target=$4
    name=$(basename "$target")
    seeds=$build/seeds/$name corpus=$build/corpus/$name findings=$build/findings/$name
    regressions=$source_dir/tests/fuzz/regressions/$name
    rm -rf "$seeds" "$findings"
    mkdir -p "$corpus" "$findings"
    FERRIMO_SOURCE_DIR=$source_dir "$target" -write_seeds="$seeds" -runs=0 >/dev/null
    set -- "$corpus" "$seeds"
    [ -d "$regressions" ] && set -- "$@" "$regressions"
    FERRIMO_SOURCE_DIR=$source_dir nice "$target" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -malloc_limit_mb=128 -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
        >"$build/logs/$name.log" 2>&1 || true
    exit 0
fi

targets=$(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "no fuzz targets in $build/tests/fuzz"; exit 1; }
mkdir -p "$build/logs"

echo "fuzzing $(echo "$targets" | wc -l) targets for $seconds s each, $jobs at a time"
echo "$targets" | xargs -P "$jobs" -n 1 sh "$0" "$build" "$seconds" "$jobs"

status=0
printf '%-28s %8s %12s %10s %8s  %s\n' target seconds executions coverage features findings
for target in $targets; do
    name=$(basename "$target")
    log=$build/logs/$name.log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    time=$(sed -n 's/.*Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    found=$(ls "$build/findings/$name" 2>/dev/null | tr '\n' ' ')
    printf '%-28s %8s %12s %10s %8s  %s\n' "$name" "${time:-?}" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${found:-none}"
    if [ -n "$found" ]; then
        status=1
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -3 | sed 's/^/    /'
        for f in $build/findings/$name/*; do echo "    file: $f"; done
    fi
done
exit $status
