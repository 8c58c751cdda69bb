#!/usr/bin/env bash
# CI, Windows side: cross-builds Tarnwick.vst3 and the test programs for 64-bit Windows and runs the
# tests under Wine. Run it after the Linux build (run-tests.sh): with build/ present, CTest also
# renders the same input through both bundles and compares the results.
#
# Installs nothing. Debian packages it needs besides those of the Linux build:
#   g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev googletest
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/report-failures.sh
source .ci/cpu-time.sh

build=build-win
started=$(date +%s)
stage() { echo "=== windows: $1 ($(( $(date +%s) - started )) s, CPU $(cpu_seconds) s so far)"; }

stage "static libraries"
tools/windows/build-deps.sh "$build"

stage "configure"
linux=()
if [ -d build/Tarnwick_artefacts ]; then
    linux=(-DTARNWICK_LINUX_BUILD="$PWD/build")
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${linux[@]}"

stage "build"
cmake --build "$build" --parallel

stage "test under Wine"
# One Wine session for the whole run: otherwise the first program to start one stays until the
# others are done, and its test seems to take as long as the whole run.
export WINEPREFIX=$PWD/$build/wine
# The build's last step may have been a test discovery under Wine, whose server lingers a few
# seconds after its last program; --persistent fails with status 2 while any server of the prefix
# runs. So wait for that one to go, and end one that does not go (left by an interrupted run).
timeout 30 /usr/lib/wine/wineserver --wait || /usr/lib/wine/wineserver --kill || true
/usr/lib/wine/wineserver --persistent
trap '/usr/lib/wine/wineserver --kill' EXIT
# Wine's own services start with the first program of a session and keep its output open: started
# here, they hold a log file rather than the pipe of whichever test came first, which CTest would
# otherwise wait on for ever.
if ! tools/windows/wine.sh "$WINEPREFIX" wineboot --init >"$build/wine-session.log" 2>&1 </dev/null; then
    cat "$build/wine-session.log" >&2
    exit 1
fi
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

stage "done"
