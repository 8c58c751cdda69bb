#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the linked processor and host-level tests on
# the built Tarnwick.vst3.
set -euo pipefail
cd "$(dirname "$0")"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
