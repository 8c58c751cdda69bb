# Windows-only parts of the build, included by the top-level CMakeLists.txt.

# Debian's JUCE takes zlib, libpng and libjpeg from the system instead of compiling its own copies;
# on Windows they are linked in statically (tools/windows/build-deps.sh builds the last two).
set (ZLIB_USE_STATIC_LIBS ON)
find_package (ZLIB REQUIRED)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)

# The module and the project's host each compile their own copy of JUCE's graphics module.
foreach (target Tarnwick TarnwickHostLib)
    if (TARGET ${target})
        target_link_libraries (${target} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    endif()
endforeach()

# JUCE 7.0.5 gives plug-ins no version resource (only apps get one), so the module carries its own,
# made from the same settings that the plug-in client reports to hosts.
get_target_property (TARNWICK_RC_COMPANY Tarnwick JUCE_COMPANY_NAME)
get_target_property (TARNWICK_RC_PRODUCT Tarnwick JUCE_PRODUCT_NAME)
get_target_property (TARNWICK_RC_VERSION_TEXT Tarnwick JUCE_VERSION)
string (REPLACE "." "," TARNWICK_RC_VERSION "${TARNWICK_RC_VERSION_TEXT},0")

configure_file ("${CMAKE_CURRENT_LIST_DIR}/Tarnwick.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/Tarnwick.rc" @ONLY)
target_sources (Tarnwick_VST3 PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/Tarnwick.rc")

if (NOT TARNWICK_BUILD_TESTS)
    return()
endif()

add_test (NAME WindowsModule
          COMMAND "${CMAKE_COMMAND}"
                  "-DMODULE=$<TARGET_FILE:Tarnwick_VST3>"
                  "-DOBJDUMP=${CMAKE_OBJDUMP}"
                  "-DWINDRES=${CMAKE_RC_COMPILER}"
                  "-DSEARCH_DIRS=/usr/x86_64-w64-mingw32;/usr/lib/gcc/x86_64-w64-mingw32;${TARNWICK_WINDOWS_DEPS}"
                  -P "${CMAKE_CURRENT_LIST_DIR}/CheckWindowsModule.cmake")

# With a Linux build of the same sources beside this one, CTest renders the same input through both
# modules, each loaded by its own build of the project's host, and compares the results sample by
# sample (tolerance on a full scale of 1). The two builds compute bit for bit alike until a
# function of the C library enters the signal (saturation, the Lineal kernels): the two libraries
# differ in the last bit there, and the float high-pass, whose poles sit close to 1 at its lowest
# corner, turns that into a slow drift of a few 1e-4 at most.
set (TARNWICK_LINUX_BUILD "" CACHE PATH "A Linux build tree of the same sources, to compare renders with")

if (NOT TARNWICK_LINUX_BUILD)
    return()
endif()

add_executable (TarnwickCompareRenders "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/CompareRenders.cpp")
tarnwick_use_host_library (TarnwickCompareRenders)

foreach (case
         "Defaults|0|"
         "SoftFeedbackPingPong|0|--param filter=0 --param feedback=80 --param pingPong=1 --param width=150"
         "TonalWarpReleaseMorph|0|--param tonal=1 --param warp=1 --param scale=-60 --param smoothing=500 --param release=1 --param morph=50 --param inKey=0"
         "Rate48kOddBlocks|0|--rate 48000 --block 301 --param hp=300 --param width=40 --param output=-6 --param mix=80"
         "Mono|0|--channels 1 --param filter=0 --param pingPong=1"
         "LinealSaturate|1e-3|--param filter=2 --param processing=1 --param morph=50 --param feedback=60"
         "FactoryPreset|1e-3|--preset \"${PROJECT_SOURCE_DIR}/resources/presets/Bubble Drums.tkpreset\"")
    string (REPLACE "|" ";" case "${case}")
    list (GET case 0 name)
    list (GET case 1 tolerance)
    list (GET case 2 settings)
    separate_arguments (settings UNIX_COMMAND "${settings}")

    add_test (NAME LinuxWindowsRender.${name}
              COMMAND "${CMAKE_COMMAND}"
                      "-DLINUX_BUILD=${TARNWICK_LINUX_BUILD}"
                      "-DWINDOWS_HOST=$<TARGET_FILE:TarnwickHost>"
                      "-DWINDOWS_BUNDLE=${TARNWICK_BUNDLE}"
                      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                      "-DCOMPARE=$<TARGET_FILE:TarnwickCompareRenders>"
                      "-DTOLERANCE=${tolerance}"
                      "-DNAME=${name}"
                      "-DSETTINGS=${settings}"
                      -P "${CMAKE_CURRENT_LIST_DIR}/CompareRenders.cmake")
    set_tests_properties (LinuxWindowsRender.${name} PROPERTIES LABELS host)
endforeach()
