#!/usr/bin/env bash
# Runs every benchmark program of a build folder, each in the test sandbox of run-test.sh, and
# ends with one table of the figures they reported. Only regular executable files named bench_*
# are run: the build also leaves folders of that name (bench_*_autogen). The benchmarks print
# their figures for people and a tab-separated "@summary" line per measure for this table.
# Exits 1 when a benchmark failed or missed a goal.
set -u
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
lines=$(mktemp)
trap 'rm -f "$lines"' EXIT
status=0
found=0
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    found=1
    name=$(basename "$bench")
    echo "=== $name"
    # What the last benchmark wrote goes to the disk first: left for the kernel to write back
    # meanwhile, it slows the next one's own writes by whatever amount it happens to be.
    sync
    bash "$here/run-test.sh" "$bench" > >(tee -a "$lines" | grep -v '^@summary') 2>&1
    code=$?
    wait
    if [ "$code" -ne 0 ]; then
        status=1
        # A goal missed exits 2 and has its own lines; anything else is a failure to run.
        [ "$code" -eq 2 ] || printf '@summary\t%s\t(exit status %s)\t\t\t\t\t\t\t\tFAILED\n' "${name#bench_}" "$code" >> "$lines"
    fi
done
if [ "$found" -eq 0 ]; then
    echo "no benchmark programs in $build/bench" >&2
    exit 1
fi
echo
echo "=== summary (milliseconds; ratio = median / anchor median, of the minimums or the median of paired samples where the goal says so)"
grep '^@summary' "$lines" | awk -F '\t' '
    BEGIN { printf "%-17s %-58s %10s %10s %10s %7s %-16s %-30s %s\n", "bench", "measure", "min", "median",
            "anchor", "ratio", "figure", "goal", "verdict" }
    { printf "%-17s %-58s %10s %10s %10s %7s %-16s %-30s %s\n", $2, substr($3, 1, 58), $4, $5, $7, $8,
      $9, $10, $11 }'
exit $status
