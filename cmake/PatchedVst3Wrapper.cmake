# The VST3 wrapper of JUCE 7.0.5, mended for this plug-in.
#
# Everything a host hands to IComponent::setState passes through JUCE's wrapper before the
# plug-in's own checks see it, and 7.0.5's wrapper trusts those bytes: it takes the length of
# its "JUCEPrivateData" trailer as it finds it (huge values crash the host inside the
# framework, values just past the data read out of bounds), decodes the trailer's identifier
# as UTF-8 (which can read past the end) and reads the private data as a ValueTree (whose
# counts can ask for gigabytes or loop for ever). Its getMidiControllerAssignment indexes its
# table with any channel and controller number the host passes (controller 130 reads one past
# the end). And a parameter change made off the message thread waits in a queue for the next
# process call with its value of that moment: when a state restore or a change on the message
# thread moves the parameter on before that call, the host is sent the stale value at the next
# block, which brings, for example, a program's values back over the state the host restored
# just after choosing the program. Finally, the normalised values a host sends through
# IEditController::setParamNormalized and through the parameter changes of each process call
# reach the parameters as they come: the wrapper's clamp lets NaN through, the process path does
# not clamp at all, AudioParameterBool keeps whatever it is given, the program parameter turns
# any value into a program number and the MIDI controller emulation converts any value to an
# integer (undefined for NaN and infinities).
# Both ways in now ignore a value that is not a finite number (the parameter keeps its value)
# and clamp the rest into 0..1, for every parameter, the program, Bypass and the MIDI stand-ins.
#
# juce-patches/vst3-wrapper.patch mends these in a copy of the wrapper made in the build
# folder; the plug-in compiles that copy instead of the framework's (whose files stay as they
# are). To drop it after upgrading JUCE, remove the call to orvane_use_patched_vst3_wrapper.

set(orvane_vst3_wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/juce-patches/vst3-wrapper.patch")

function(orvane_use_patched_vst3_wrapper target)
    find_program(ORVANE_PATCH_PROGRAM patch REQUIRED)

    get_target_property(juce_modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client_dir "${juce_modules_dir}/juce_audio_plugin_client")
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    set(patched_dir "${CMAKE_CURRENT_BINARY_DIR}/patched-vst3-wrapper")
    set(patched "${patched_dir}/juce_VST3_Wrapper.cpp")

    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "JUCE's VST3 wrapper is not at ${original}")
    endif()

    add_custom_command(OUTPUT "${patched}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${patched_dir}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${original}" "${patched}.orig"
        COMMAND "${ORVANE_PATCH_PROGRAM}" --batch --quiet --forward
                -o "${patched}" "${patched}.orig" "${orvane_vst3_wrapper_patch}"
        DEPENDS "${original}" "${orvane_vst3_wrapper_patch}"
        COMMENT "Patching JUCE's VST3 wrapper"
        VERBATIM)

    # The framework's translation unit only includes the wrapper; compile the copy in its place.
    set_source_files_properties("${client_dir}/juce_audio_plugin_client_VST3.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${patched}")
    # The wrapper includes its neighbours as "../utility/...".
    target_include_directories(${target} PRIVATE "${client_dir}/VST3")
endfunction()
