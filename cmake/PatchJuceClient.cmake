# Builds the VST3 client from a patched copy of JUCE's wrapper source; cmake/juce/README.md says why.
# Include it after find_package (JUCE) and before juce_add_plugin.

set (TARNWICK_JUCE_CLIENT_VERSION "7.0.5")
set (TARNWICK_JUCE_CLIENT_SHA256 "394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9")
set (TARNWICK_JUCE_PATCHED_SHA256 "1b61f752e8b0eeafb64bfd48727056589ff443796152b0f280c869a08a63bbad")

get_target_property (juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set (client_folder "${juce_module_path}/juce_audio_plugin_client")
set (client_original "${client_folder}/VST3/juce_VST3_Wrapper.cpp")
# Applied in this order; each is made against the result of the ones before it.
set (client_patches "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-client-state-record.patch"
                   "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-client-host-ui-thread.patch"
                   "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-client-activation-lock.patch"
                   "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-client-nested-handler-calls.patch")
set (client_patched "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${client_original}" ${client_patches})

file (SHA256 "${client_original}" client_hash)

if (NOT JUCE_VERSION VERSION_EQUAL TARNWICK_JUCE_CLIENT_VERSION OR NOT client_hash STREQUAL TARNWICK_JUCE_CLIENT_SHA256)
    message (FATAL_ERROR "JUCE's VST3 client is not the one the patches in cmake/juce were made for "
                         "(JUCE ${JUCE_VERSION}, expected ${TARNWICK_JUCE_CLIENT_VERSION}; ${client_original} has SHA-256 "
                         "${client_hash}, expected ${TARNWICK_JUCE_CLIENT_SHA256}). See cmake/juce/README.md.")
endif()

find_program (PATCH_PROGRAM patch)

if (NOT PATCH_PROGRAM)
    message (FATAL_ERROR "The program 'patch' is needed to build JUCE's VST3 client (tools/install-deps.sh installs it).")
endif()

# Patched into a scratch file and copied only when different, so that a new configure rebuilds nothing.
get_filename_component (patched_folder "${client_patched}" DIRECTORY)
file (MAKE_DIRECTORY "${patched_folder}")
set (scratch "${patched_folder}/scratch.cpp")
file (COPY_FILE "${client_original}" "${scratch}")

foreach (client_patch IN LISTS client_patches)
    execute_process (COMMAND "${PATCH_PROGRAM}" --quiet --forward --no-backup-if-mismatch -r - "${scratch}" "${client_patch}"
                     RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)

    if (NOT patch_result EQUAL 0)
        message (FATAL_ERROR "Applying ${client_patch} to ${client_original} failed (exit ${patch_result}):\n${patch_output}")
    endif()
endforeach()

file (SHA256 "${scratch}" patched_hash)

if (NOT patched_hash STREQUAL TARNWICK_JUCE_PATCHED_SHA256)
    message (FATAL_ERROR "Patching ${client_original} gave a file with SHA-256 ${patched_hash}, expected "
                         "${TARNWICK_JUCE_PATCHED_SHA256}. See cmake/juce/README.md.")
endif()

file (COPY_FILE "${scratch}" "${client_patched}" ONLY_IF_DIFFERENT)
file (REMOVE "${scratch}")

# The VST3 client's interface library compiles the patched copy in place of the module's file,
# which does nothing but include the original. The copy's relative includes ("../utility/...") are
# found through the original's folder.
get_target_property (client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list (TRANSFORM client_sources REPLACE "^${client_folder}/juce_audio_plugin_client_VST3\\.cpp$" "${client_patched}")

if (NOT client_patched IN_LIST client_sources)
    message (FATAL_ERROR "JUCE's VST3 client target no longer compiles ${client_folder}/juce_audio_plugin_client_VST3.cpp.")
endif()

set_target_properties (juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${client_sources}")
target_include_directories (juce_audio_plugin_client_VST3 INTERFACE "${client_folder}/VST3")
