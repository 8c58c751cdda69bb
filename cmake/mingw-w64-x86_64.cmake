# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain.
#
#   tools/windows/build-deps.sh build-win
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix flavour, because this GCC's win32 flavour has no std::thread or std::mutex.
set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The module and the test programs must run with nothing but Windows system DLLs beside them, so
# the compiler's run-time libraries and winpthread are linked in.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Windows keeps the stack 16-byte aligned only, and this GCC may spill AVX registers to it with
# aligned moves in the functions built for AVX2 and AVX-512; the assembler makes every aligned
# vector move an unaligned one, which costs nothing on aligned data.
set (CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set (CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# The static run-time libraries bring their debugging sections along; a released module goes without.
set (CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Libraries and packages come from the toolchain's own tree and from the prefix that
# tools/windows/build-deps.sh fills; programs (juceaide among them) are the build machine's.
if (NOT DEFINED TARNWICK_WINDOWS_DEPS)
    set (TARNWICK_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix")
endif()

set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${TARNWICK_WINDOWS_DEPS}")
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's JUCE lies outside those roots; its native juceaide still generates the sources.
if (NOT DEFINED JUCE_DIR)
    file (GLOB TARNWICK_JUCE_DIRS "/usr/lib/*-linux-gnu/cmake/JUCE-*")

    if (TARNWICK_JUCE_DIRS)
        list (GET TARNWICK_JUCE_DIRS 0 JUCE_DIR)
    endif()
endif()

# Test programs run under Wine, in a prefix of the build tree's own.
get_filename_component (TARNWICK_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
set (CMAKE_CROSSCOMPILING_EMULATOR "${TARNWICK_SOURCE_ROOT}/tools/windows/wine.sh" "${CMAKE_BINARY_DIR}/wine")
