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
# sample. The tolerance is on a full scale of 1.
set (TARNWICK_LINUX_BUILD "" CACHE PATH "A Linux build tree of the same sources, to compare renders with")
set (TARNWICK_RENDER_TOLERANCE 1.0e-4)

if (NOT TARNWICK_LINUX_BUILD)
    return()
endif()

add_executable (TarnwickCompareRenders "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/CompareRenders.cpp")
tarnwick_use_host_library (TarnwickCompareRenders)

foreach (case
         "Defaults|"
         "SoftFeedbackPingPong|--param filter=0 --param feedback=80 --param pingPong=1 --param width=150"
         "LinealMorphSaturate|--param filter=2 --param morph=50 --param hp=200 --param processing=1"
         "TonalWarpReversed|--param tonal=1 --param warp=1 --param scale=-60 --param smoothing=500")
    string (REPLACE "|" ";" case "${case}")
    list (GET case 0 name)
    list (GET case 1 settings)
    separate_arguments (settings UNIX_COMMAND "${settings}")

    add_test (NAME LinuxWindowsRender.${name}
              COMMAND "${CMAKE_COMMAND}"
                      "-DLINUX_BUILD=${TARNWICK_LINUX_BUILD}"
                      "-DWINDOWS_HOST=$<TARGET_FILE:TarnwickHost>"
                      "-DWINDOWS_BUNDLE=${TARNWICK_BUNDLE}"
                      "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                      "-DCOMPARE=$<TARGET_FILE:TarnwickCompareRenders>"
                      "-DTOLERANCE=${TARNWICK_RENDER_TOLERANCE}"
                      "-DNAME=${name}"
                      "-DSETTINGS=${settings}"
                      -P "${CMAKE_CURRENT_LIST_DIR}/CompareRenders.cmake")
    set_tests_properties (LinuxWindowsRender.${name} PROPERTIES LABELS host)
endforeach()
