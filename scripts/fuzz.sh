#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz with clang and runs each one:
# first over the inputs of past findings in fuzz/regressions/<target>/, then
# for FUZZ_SECONDS seconds (default 180) from the seed corpus.  The corpus
# grows in build-fuzz/corpus/<target>/, seeded from fuzz/corpus/<target>/,
# which is never written to.  Findings land in build-fuzz/findings/<target>/.
# Exits non-zero when any target crashes, leaks or breaks an invariant.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-180}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(fuzz_read_integer fuzz_line_editor fuzz_key_decoder fuzz_frame_writer)
build=build-fuzz

# Any sanitizer report ends the run as a failure, with a stack trace.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

# Only the console libraries and the fuzzers are built, warnings as errors;
# the tests and benchmarks are switched off.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORTDEMO_FUZZ=ON -DSORTDEMO_WERROR=ON -DSORTDEMO_TESTS=OFF -DSORTDEMO_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$jobs"

# Shows each finding's input byte by byte.
show_findings() {
    local dir=$1 file
    for file in "$dir"/*; do
        [[ -e "$file" ]] || continue
        echo "  finding: $file ($(wc -c <"$file") bytes)"
        od -An -c "$file" | sed 's/^/    /'
    done
}

failed=()
for target in "${targets[@]}"; do
    bin=$build/fuzz/$target
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    log=$build/$target.log
    rm -rf "$findings"
    mkdir -p "$corpus" "$findings"

    regressions=(fuzz/regressions/"$target"/*)
    if [[ -e "${regressions[0]}" ]]; then
        echo "== $target: ${#regressions[@]} regression inputs"
        if ! "$bin" -artifact_prefix="$findings/" "${regressions[@]}" >"$log" 2>&1; then
            grep -E 'Running: |INVARIANT FAILED|ERROR: |runtime error|SUMMARY' "$log" | tail -n 20 || true
            echo "== $target: a regression input fails again, see $log" >&2
            show_findings "$findings"
            failed+=("$target")
            continue
        fi
    fi

    cp fuzz/corpus/"$target"/* "$corpus"/
    echo "== $target: fuzzing for $seconds s (log in $log)"
    status=0
    "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    cover=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*\(cov: [0-9]* ft: [0-9]* corp: [^ ]*\).*/\1/p' "$log" | tail -n 1)
    echo "   executions: ${runs:-?} (${speed:-?} per second); ${cover:-no final statistics}"
    if [[ $status -ne 0 ]]; then
        grep -E 'INVARIANT FAILED|ERROR: |runtime error|SUMMARY' "$log" | head -n 20 || true
        echo "== $target: FAILED (exit $status), see $log" >&2
        show_findings "$findings"
        failed+=("$target")
    fi
done

if [[ ${#failed[@]} -ne 0 ]]; then
    echo "Fuzzing found faults in: ${failed[*]}" >&2
    exit 1
fi
echo "Fuzzing found nothing."
