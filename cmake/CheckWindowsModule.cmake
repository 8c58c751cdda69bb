# Checks what Windows and hosts see of the built module before anything loads it:
#
#   cmake -DMODULE=path -DOBJDUMP=path -DWINDRES=path -DSEARCH_DIRS=dir;dir -P CheckWindowsModule.cmake
#
# - it imports only Windows system DLLs: each must be one that Wine provides as part of Windows,
#   and none may be a DLL found in SEARCH_DIRS (the cross toolchain's and the dependencies' trees,
#   whose DLLs would have to be shipped beside the module);
# - it exports the three VST3 module entry points and nothing else;
# - its version resource holds the values that Windows shows in the file's properties.

cmake_minimum_required (VERSION 3.22)

set (failures "")

execute_process (COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "${OBJDUMP} could not read ${MODULE}")
endif()

#-------------------------------------------------------------------------------------------------
string (REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")

if (NOT imports)
    list (APPEND failures "no imports found")
endif()

file (GLOB wine_dlls "/usr/lib/*/wine/x86_64-windows/*.dll")
list (TRANSFORM wine_dlls REPLACE ".*/" "")
list (TRANSFORM wine_dlls TOLOWER)

set (shipped_dlls "")

foreach (dir IN LISTS SEARCH_DIRS)
    file (GLOB_RECURSE found "${dir}/*.dll")
    list (APPEND shipped_dlls ${found})
endforeach()

list (TRANSFORM shipped_dlls REPLACE ".*/" "")
list (TRANSFORM shipped_dlls TOLOWER)

foreach (import IN LISTS imports)
    string (REPLACE "DLL Name: " "" dll "${import}")
    string (STRIP "${dll}" dll)
    string (TOLOWER "${dll}" lower)

    if (lower IN_LIST shipped_dlls)
        list (APPEND failures "imports ${dll}, which would have to be shipped beside the module")
    elseif (NOT lower IN_LIST wine_dlls)
        list (APPEND failures "imports ${dll}, which is not a Windows system DLL")
    endif()
endforeach()

#-------------------------------------------------------------------------------------------------
# The export table's names follow its "[Ordinal/Name Pointer] Table" heading, one "[ n] name" a line.
set (exports "")
string (FIND "${dump}" "[Ordinal/Name Pointer] Table" table_start)

if (table_start GREATER -1)
    string (SUBSTRING "${dump}" ${table_start} -1 table)
    string (REGEX MATCH "Table\n([ \t]*\\[ *[0-9]+\\] [^\n]+\n)*" table "${table}")
    # The names alone, one a line; brackets left in would hold a CMake list together.
    string (REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exports "${table}")
    string (REGEX REPLACE "^Table\n(.*);$" "\\1" exports "${exports}")
    list (SORT exports)
endif()

set (entry_points ExitDll GetPluginFactory InitDll)

if (NOT exports STREQUAL entry_points)
    list (LENGTH exports count)
    list (REMOVE_ITEM exports ${entry_points})
    list (SUBLIST exports 0 20 sample)
    string (JOIN ", " sample ${sample})
    list (APPEND failures "exports ${count} names, not just the entry points; among the others: ${sample}")
endif()

#-------------------------------------------------------------------------------------------------
execute_process (COMMAND "${WINDRES}" -i "${MODULE}" -O rc
                 OUTPUT_VARIABLE resources ERROR_VARIABLE error RESULT_VARIABLE result)

string (STRIP "${error}" error)

foreach (expected
         "FILEVERSION 1, 0, 0, 0"
         "PRODUCTVERSION 1, 0, 0, 0"
         "VALUE \"CompanyName\", \"Velmora\""
         "VALUE \"FileDescription\", \"Tarnwick\""
         "VALUE \"FileVersion\", \"1.0.0\""
         "VALUE \"ProductName\", \"Tarnwick\""
         "VALUE \"ProductVersion\", \"1.0.0\"")
    string (FIND "${resources}" "${expected}\n" position)

    if (NOT result EQUAL 0)
        list (APPEND failures "no resources: ${error}")
        break()
    elseif (position EQUAL -1)
        list (APPEND failures "version resource lacks ${expected}")
    endif()
endforeach()

#-------------------------------------------------------------------------------------------------
if (failures)
    list (JOIN failures "\n  " text)
    message (FATAL_ERROR "${MODULE}:\n  ${text}")
endif()

list (LENGTH imports count)
message (STATUS "${MODULE}: ${count} system DLLs imported, entry points and version resource present")
