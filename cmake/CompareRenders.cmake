# Renders the same input with the same settings through the Linux and the Windows build of the
# module, each with its own build of the project's host, and compares the two results:
#
#   cmake -DLINUX_BUILD=dir -DWINDOWS_HOST=exe -DWINDOWS_BUNDLE=dir -DEMULATOR=list -DCOMPARE=exe
#         -DTOLERANCE=x -DNAME=case -DSETTINGS=list -P CompareRenders.cmake
#
# SETTINGS are render options of the host (--param ID=VALUE ...); the renders land in the
# working directory as NAME-linux.wav and NAME-windows.wav.

cmake_minimum_required (VERSION 3.22)

file (GLOB linux_bundles "${LINUX_BUILD}/Tarnwick_artefacts/*/VST3/Tarnwick.vst3")
list (LENGTH linux_bundles count)

if (NOT count EQUAL 1)
    message (FATAL_ERROR "expected one Tarnwick.vst3 in ${LINUX_BUILD}, found ${count}")
endif()

function (run)
    execute_process (COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message ("${output}")

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "${ARGN}\nexit code ${result}: ${errors}")
    endif()
endfunction()

run ("${LINUX_BUILD}/tools/TarnwickHost" render "${linux_bundles}" "${NAME}-linux.wav" ${SETTINGS})
run (${EMULATOR} "${WINDOWS_HOST}" render "${WINDOWS_BUNDLE}" "${NAME}-windows.wav" ${SETTINGS})
run (${EMULATOR} "${COMPARE}" "${NAME}-linux.wav" "${NAME}-windows.wav" "${TOLERANCE}")
