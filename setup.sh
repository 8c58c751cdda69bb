#!/usr/bin/env bash
# Fresh machine to a working plug-in: installs what is needed, builds Tarnwick.vst3, installs it into
# ~/.vst3 and renders a short test signal through it with the project's own VST3 host.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
# The bundle and the host that renders through it; the tests are ./run-tests.sh's to build.
cmake --build build --parallel --target Tarnwick_VST3 TarnwickHost

bundle=build/Tarnwick_artefacts/Release/VST3/Tarnwick.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tarnwick.vst3"
cp -R "$bundle" "$HOME/.vst3/"

mkdir -p out
build/tools/TarnwickHost render "$HOME/.vst3/Tarnwick.vst3" out/tarnwick-demo.wav
echo "Installed $HOME/.vst3/Tarnwick.vst3 and rendered $(pwd)/out/tarnwick-demo.wav"
