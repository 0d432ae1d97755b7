#!/bin/sh
# Builds the fuzzers with clang and runs each for a while on its committed corpus.
#   fuzz/run.sh [seconds-per-target] [build-folder]
# The short run of `make test` gives 20 s each; `make fuzz-long` gives each an hour.
# New inputs found go to a scratch corpus beside the build, never into the committed one;
# a failing input is left as crash-* in the build folder and the script fails.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-20}
build=${2:-$here/../build-fuzz}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -- -j2 >/dev/null
rm -f "$build"/crash-* "$build"/leak-* "$build"/timeout-*  # a finding is reported once, by the run that found it
status=0
for target in score_file label_value; do
    work="$build/corpus/$target"
    mkdir -p "$work"
    echo "== $target: ${seconds} s"
    rc=0
    (cd "$build" && "./${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "$work" "$here/corpus/$target" >"$build/$target.log" 2>&1) || rc=$?
    # Only the figures and any finding; the whole output stays in $build/$target.log.
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==|SUMMARY|score file:|label value:|Test unit written|INFO: seed)' \
        "$build/$target.log" || true
    if [ $rc -ne 0 ]; then status=1; fi
done
[ $status -eq 0 ] && echo "fuzz: no findings" || echo "fuzz: FINDINGS in $build (crash-*, leak-*, timeout-*)"
exit $status
