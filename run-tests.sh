#!/usr/bin/env bash
# Builds everything and runs every test, in five stages:
#   1. release build: unit tests on the linked processor, host-level tests on the built
#      Tarnwick.vst3, and the soak (ten minutes of audio per filter mode);
#   2. the same tests (without the soak) built with AddressSanitizer, LeakSanitizer and
#      UndefinedBehaviorSanitizer and with JUCE's assertions kept and logged (the bundle's too), so
#      that a test in which one fires fails; together with the libFuzzer targets;
#   3. the stress test of the audio thread against the message thread under ThreadSanitizer;
#   4. each fuzzer for a bounded time, from the seed corpus in tests/fuzz/corpus and the
#      factory presets: host state blobs, component states through the VST3 client, preset files
#      and values typed for a band;
#   5. the Windows cross build, its tests under Wine, and its renders compared with Linux's.
# Stages 2 to 4 need clang, stage 5 MinGW-w64 and Wine. The tests that open windows (the editor's
# GUI tests, the host-level view tests, the screenshots, the Windows editor under Wine) run against
# a virtual display that this script starts (Xvfb) and stops at exit; one view test starts a small
# screen of its own. Environment: TARNWICK_JOBS (default: the number of cores),
# TARNWICK_SOAK_MINUTES (10), TARNWICK_STRESS_SECONDS (20 under ThreadSanitizer, else 3) and
# TARNWICK_FUZZ_SECONDS (60 per fuzzer).
set -euo pipefail
cd "$(dirname "$0")"
source .ci/report-failures.sh
source .ci/cpu-time.sh

jobs="${TARNWICK_JOBS:-$(nproc)}"
fuzz_seconds="${TARNWICK_FUZZ_SECONDS:-60}"
root="$PWD"

# ccache keys on paths relative to the checkout, so a fresh clone (as CI makes for every run) hits
# what an earlier checkout of the same sources compiled.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Sanitizer reports fail the run: a sanitized program stops at the first error, LeakSanitizer
# fails a process that leaks and ThreadSanitizer one that reported anything. Reports that come
# from JUCE itself are suppressed by name, each with its reason, in tests/ubsan.supp.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/ubsan.supp"
export TSAN_OPTIONS="second_deadlock_stack=1"

# One virtual display for every stage, without a window manager: the programs that open windows
# create the window-manager atoms that JUCE looks up. -noreset keeps those atoms while no client is
# connected; the screen is large enough for the editor at its largest.
start_display()
{
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT

    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done

    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        exit 1
    fi

    export DISPLAY=":$(cat "$display_file")"
    rm -f "$display_file"
    echo "virtual display $DISPLAY"
}

start_display

timings=()
run_started=$(date +%s)

stage()
{
    local name="$1" started cpu
    shift
    echo
    echo "=== $name"
    started=$(date +%s)
    cpu=$(cpu_seconds)
    "$@"
    timings+=("$(printf '%-44s %5d s  (CPU %6d s)' "$name" $(($(date +%s) - started)) $(($(cpu_seconds) - cpu)))")
}

release()
{
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_BENCHMARKS=ON
    cmake --build build --parallel "$jobs"
    ctest --test-dir build --output-on-failure --parallel "$jobs"
}

address_and_undefined()
{
    CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARNWICK_SANITIZERS=address,undefined -DTARNWICK_BUILD_FUZZERS=ON -DTARNWICK_JUCE_ASSERTIONS=ON
    cmake --build build-asan --parallel "$jobs"
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --label-exclude soak
}

thread()
{
    CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARNWICK_SANITIZERS=thread
    cmake --build build-tsan --parallel "$jobs" --target TarnwickTests
    TARNWICK_STRESS_SECONDS="${TARNWICK_STRESS_SECONDS:-20}" build-tsan/tests/TarnwickTests --gtest_filter='Stress.*'
}

# Runs one fuzzer in build-asan/fuzz/NAME, which takes what it finds, so the committed corpus
# stays as it is; the dictionary in tests/fuzz and the seed folders follow the name.
fuzz_one()
{
    local name="$1" dictionary="$2" work="$root/build-asan/fuzz/$1"
    shift 2
    mkdir -p "$work/corpus"
    (cd "$work" && "$root/build-asan/tests/fuzz/$name" -max_total_time="$fuzz_seconds" -timeout=10 \
        -print_final_stats=1 -dict="$root/tests/fuzz/$dictionary" corpus "$@") > "$work/log.txt" 2>&1
}

fuzz()
{
    local failed=() name

    # Side by side: each fuzzer runs on one core.
    fuzz_one FuzzHostState xml.dict "$root/tests/fuzz/corpus/state" &
    local host_state=$!
    fuzz_one FuzzComponentState xml.dict "$root/tests/fuzz/corpus/component" &
    local component_state=$!
    fuzz_one FuzzPresetFile xml.dict "$root/tests/fuzz/corpus/preset" "$root/resources/presets" &
    local preset_file=$!
    fuzz_one FuzzBandValue bandvalue.dict "$root/tests/fuzz/corpus/bandvalue" &
    local band_value=$!

    wait $host_state || failed+=(FuzzHostState)
    wait $component_state || failed+=(FuzzComponentState)
    wait $preset_file || failed+=(FuzzPresetFile)
    wait $band_value || failed+=(FuzzBandValue)

    for name in FuzzHostState FuzzComponentState FuzzPresetFile FuzzBandValue; do
        echo "$name: $(grep -o 'number_of_executed_units: [0-9]*' "build-asan/fuzz/$name/log.txt" || echo 'no statistics')"
    done

    for name in "${failed[@]}"; do
        echo "--- $name failed; the end of build-asan/fuzz/$name/log.txt (the input lies beside it):"
        tail -n 60 "build-asan/fuzz/$name/log.txt"
    done

    [ ${#failed[@]} -eq 0 ]
}

stage "Release build and tests" release
stage "AddressSanitizer and UBSan build and tests" address_and_undefined
stage "ThreadSanitizer stress test" thread
stage "Fuzzers (${fuzz_seconds} s each)" fuzz
stage "Windows cross build and tests under Wine" .ci/windows.sh

echo
echo "=== All tests passed"
printf '%s\n' "${timings[@]}"
printf '%-44s %5d s  (CPU %6d s, %d cores)\n' "Total" $(($(date +%s) - run_started)) "$(cpu_seconds)" "$(nproc)"
