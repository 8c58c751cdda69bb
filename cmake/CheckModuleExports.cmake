# Checks that the built Linux module exports the VST3 entry points and nothing else:
#
#   cmake -DMODULE=path -DNM=path -P CheckModuleExports.cmake
#
# Every further symbol in its dynamic table could bind a host's call, or the host's own library, to
# the module's copy (FFTW, JUCE's binary data) or the module's calls to the host's.

cmake_minimum_required (VERSION 3.22)

execute_process (COMMAND "${NM}" --dynamic --defined-only --format=just-symbols "${MODULE}"
                 OUTPUT_VARIABLE symbols ERROR_VARIABLE error RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "${NM} could not read ${MODULE}: ${error}")
endif()

string (REGEX REPLACE "\n$" "" symbols "${symbols}")
string (REPLACE "\n" ";" symbols "${symbols}")
list (SORT symbols)
set (expected GetPluginFactory ModuleEntry ModuleExit)

if (NOT symbols STREQUAL expected)
    list (LENGTH symbols count)
    list (REMOVE_ITEM symbols ${expected})
    list (SUBLIST symbols 0 20 sample)
    message (FATAL_ERROR "${MODULE} exports ${count} symbols, not just ${expected}; among the others: ${sample}")
endif()
