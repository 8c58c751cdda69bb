#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tarnwick need.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    patch                         # applies cmake/juce/*.patch to a build-time copy of JUCE's VST3 client
    juce-modules-source           # JUCE 7 with its CMake config and the VST3 SDK headers
    libfftw3-dev                  # the Lineal bank's transforms
    libgtest-dev libgmock-dev     # unit and host-level tests
    libbenchmark-dev libkissfft-dev   # bench/ (kissfft only to compare FFT engines)
    clang libclang-rt-14-dev      # sanitizer builds and libFuzzer (the runtimes are only recommended)
    llvm                          # llvm-symbolizer, for readable sanitizer reports
    xvfb xauth libx11-dev         # editor tests run against a virtual display (and make its atoms)
    libxtst-dev                   # host-level view tests move the display's pointer (XTest)
    libxcomposite-dev             # the host draws its window off the screen, to capture it whole
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev googletest   # the Windows cross build
    wine64                        # runs the Windows tests
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
