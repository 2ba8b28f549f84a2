# Sanitizer and fuzzing builds. Included before any target is made, so the
# flags reach every target: the JUCE modules compiled into the shared code, the
# plug-in bundle, the tools and the tests.
#
#   -DVELISTO_SANITIZE=address,undefined   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DVELISTO_SANITIZE=thread              ThreadSanitizer
#   -DVELISTO_BUILD_FUZZERS=ON             libFuzzer targets in fuzz/ (clang only); every
#                                          target gets coverage instrumentation so that the
#                                          fuzzer sees into the plug-in's code
#
# Use a build folder of its own for each (scripts/sanitize.sh, scripts/fuzz.sh).

set(VELISTO_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list applied to every target (empty: none)")
option(VELISTO_BUILD_FUZZERS "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(VELISTO_SANITIZE)
    add_compile_options(-fsanitize=${VELISTO_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${VELISTO_SANITIZE})
endif()

# JUCE opens the X11 client libraries with dlopen and closes them again when it
# shuts down. LeakSanitizer runs after that: what Xlib still holds through its
# own globals then looks leaked, from a module that is gone, so no suppression
# can name it. Linking the same libraries into every program keeps them loaded
# to the end, and that memory stays reachable, as it is.
if(VELISTO_SANITIZE MATCHES "address" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    add_link_options("LINKER:--push-state,--no-as-needed"
                     -l:libX11.so.6 -l:libXext.so.6 -l:libXcursor.so.1 -l:libXinerama.so.1
                     -l:libXrender.so.1 -l:libXrandr.so.2
                     "LINKER:--pop-state")
endif()

if(VELISTO_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELISTO_BUILD_FUZZERS needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# JUCE links the plug-in module with --no-undefined, but clang puts the sanitizer
# runtimes into executables only: a sanitized module takes them from the
# sanitized process that loads it (the host tests and the tools). Applied once
# the directory has made its targets.
function(velisto_let_plugin_module_use_host_runtimes)
    if(TARGET Velisto_VST3)
        target_link_options(Velisto_VST3 PRIVATE "LINKER:-z,undefs")
    endif()
endfunction()

if(VELISTO_SANITIZE OR VELISTO_BUILD_FUZZERS)
    cmake_language(DEFER CALL velisto_let_plugin_module_use_host_runtimes)
endif()
