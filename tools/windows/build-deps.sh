#!/bin/bash
# Builds the static Windows libraries that the cross build links and Debian does not ship for
# MinGW: libjpeg-turbo, libpng and FFTW (single precision) from Debian's source packages, and
# GoogleTest from Debian's googletest sources.
#
#   tools/windows/build-deps.sh BUILD_DIR
#
# installs them into BUILD_DIR/deps/prefix, where cmake/mingw-w64-x86_64.cmake looks for them.
# The prefix is kept while this script, the toolchain file, the compiler and the GoogleTest
# sources stay the same, so a second run costs nothing.
#
# The source packages come through a private apt configuration under BUILD_DIR/deps/apt, with
# deb-src entries for the Debian archives that the machine's apt already uses; the machine's own
# package lists stay untouched. Needs dpkg-dev (for dpkg-source) besides the toolchain.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
deps=$build/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${TARNWICK_JOBS:-$(nproc)}

key=$({
    cat "$0" "$toolchain"
    x86_64-w64-mingw32-g++-posix -dumpfullversion
    dpkg-query -W googletest
} | sha256sum | cut -d' ' -f1)

if [ -f "$prefix/.key" ] && [ "$(cat "$prefix/.key")" = "$key" ]; then
    echo "Windows dependencies are up to date in $prefix"
    exit 0
fi

rm -rf "$deps"
mkdir -p "$deps/apt/lists/partial" "$deps/apt/archives/partial" "$deps/apt/parts" "$deps/src"

#-------------------------------------------------------------------------------------------------
# Source packages

apt_options=(
    -o "Dir::Etc::SourceList=$deps/apt/sources.list"
    -o "Dir::Etc::SourceParts=$deps/apt/parts"
    -o "Dir::State::Lists=$deps/apt/lists"
    -o "Dir::Cache::Archives=$deps/apt/archives"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
)

apt-get indextargets 'Origin: Debian' 'Created-By: Packages' \
        --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    | sort -u \
    | while read -r uri release component; do
          echo "deb-src $uri $release $component"
      done >"$deps/apt/sources.list"

if [ ! -s "$deps/apt/sources.list" ]; then
    echo "No Debian archive in the machine's apt lists: run apt-get update first." >&2
    exit 1
fi

apt-get -q "${apt_options[@]}" update

# A mirror may list a newer version than it serves (a security update not yet mirrored), so each
# listed version is tried, newest first.
fetch_source()
{
    local package=$1 version

    for version in $(apt-cache "${apt_options[@]}" showsrc "$package" \
                         | sed -n 's/^Version: //p' | sort -rV); do
        if (cd "$deps/src" && apt-get -q "${apt_options[@]}" source "$package=$version"); then
            return 0
        fi
    done

    echo "Could not fetch any version of the source package $package." >&2
    return 1
}

fetch_source libjpeg-turbo
fetch_source libpng1.6
fetch_source fftw3

#-------------------------------------------------------------------------------------------------
# Static builds

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure()
{
    local name=$1 source=$2
    shift 2

    cmake -S "$source" -B "$deps/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DTARNWICK_WINDOWS_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "${launcher[@]}" \
        "$@"
}

build_and_install()
{
    configure "$@"
    cmake --build "$deps/build/$1" -j "$jobs"
    cmake --install "$deps/build/$1"
}

# No SIMD: it needs an assembler more, and nothing in the plug-in decodes JPEG images at speed.
# Only the library is built: the install would want the command-line tools too, so its files are
# copied by hand, with libjpeg's internals (JPEG_INTERNALS), which JUCE reaches into.
jpeg_source=$(echo "$deps"/src/libjpeg-turbo-*/)
configure jpeg "$jpeg_source" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
cmake --build "$deps/build/jpeg" -j "$jobs" --target jpeg-static
mkdir -p "$prefix/include" "$prefix/lib"
cp "$deps/build/jpeg/libjpeg.a" "$prefix/lib/"
cp "$deps/build/jpeg/jconfig.h" "$jpeg_source"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$prefix/include/"

# JUCE includes jpeglib.h inside a namespace of its own, after windows.h, and names that
# namespace's boolean; jconfig.h would skip the typedef because windows.h has one already. Both
# are unsigned char, so declaring it again is harmless.
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#/d}' "$prefix/include/jconfig.h"

build_and_install png "$(echo "$deps"/src/libpng1.6-*/)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_USE_STATIC_LIBS=ON

# Single precision, static, with the vector code that the Linux bundle's FFTW (Debian's) has:
# SSE2 and AVX, picked at run time from what the processor has. Each further instruction set
# would compile most of FFTW's codelets once more, the larger part of its build. Windows keeps the
# stack 16-byte aligned only, and this GCC may spill wider vectors to it with aligned moves; the
# assembler turns every aligned vector move into an unaligned one.
fftw_source=$(echo "$deps"/src/fftw3-*/)
mkdir -p "$deps/build/fftw"
(
    cd "$deps/build/fftw"
    "$fftw_source/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
        CC="${launcher:+ccache }x86_64-w64-mingw32-gcc-posix" \
        CFLAGS="-O2 -Wa,-muse-unaligned-vector-move" \
        --enable-float --enable-static --disable-shared --disable-fortran --disable-doc --with-our-malloc \
        --enable-sse2 --enable-avx
    make -j "$jobs"
    make install
)

# GoogleTest without GoogleMock, which no test uses.
build_and_install googletest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

echo "$key" >"$prefix/.key"
echo "Windows dependencies installed in $prefix"
