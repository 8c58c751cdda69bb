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

if (TARNWICK_BUILD_TESTS)
    add_test (NAME WindowsModule
              COMMAND "${CMAKE_COMMAND}"
                      "-DMODULE=$<TARGET_FILE:Tarnwick_VST3>"
                      "-DOBJDUMP=${CMAKE_OBJDUMP}"
                      "-DWINDRES=${CMAKE_RC_COMPILER}"
                      "-DSEARCH_DIRS=/usr/x86_64-w64-mingw32\;/usr/lib/gcc/x86_64-w64-mingw32\;${TARNWICK_WINDOWS_DEPS}"
                      -P "${CMAKE_CURRENT_LIST_DIR}/CheckWindowsModule.cmake")
endif()
