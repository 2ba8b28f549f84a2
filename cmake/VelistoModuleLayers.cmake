# The JUCE modules in two layers, each compiled once.
#
# JUCE's module targets are interface libraries: whatever links one compiles
# its sources and those of every module it depends on. The engine library links
# the lower layer (core, audio basics and formats, dsp) and compiles it; the
# plug-in's shared code links the engine and needs only the upper layer
# (events, graphics, the GUI, audio processors and devices, utils). Linking
# juce::juce_audio_processors there would compile the lower layer a second
# time, so velisto_juce_layer makes an interface library of a set of modules'
# own sources and usage requirements, leaving out their links to other modules.
#
#   velisto_juce_layer(<target> <module>...)

function(velisto_juce_layer target)
    add_library(${target} INTERFACE)
    foreach(module IN LISTS ARGN)
        foreach(property IN ITEMS INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES
                                  INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS
                                  INTERFACE_COMPILE_FEATURES INTERFACE_LINK_OPTIONS)
            get_target_property(values ${module} ${property})
            if(values)
                set_property(TARGET ${target} APPEND PROPERTY ${property} ${values})
            endif()
        endforeach()

        get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
        if(links)
            foreach(link IN LISTS links)
                # A module target is one JUCE gave a module path; anything else
                # (headers, system and pkg-config libraries) passes on.
                set(module_path "")
                if(TARGET "${link}")
                    get_target_property(module_path "${link}" INTERFACE_JUCE_MODULE_PATH)
                endif()
                if(NOT module_path)
                    target_link_libraries(${target} INTERFACE ${link})
                endif()
            endforeach()
        endif()
    endforeach()
endfunction()
