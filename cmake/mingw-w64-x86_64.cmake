# Cross-compiles for 64-bit Windows with Debian's MinGW-w64.
#
# The posix-thread flavour of the compilers is the one with std::thread and
# std::mutex (the win32-thread flavour has neither). Everything the compiler
# brings (libgcc, libstdc++, winpthread) is linked statically, so the plug-in
# DLL and the programs need nothing but Windows' own DLLs.
#
# Extra prefixes with libraries built for this target (the static image codecs)
# go into VELISTO_WINDOWS_PREFIX; they are searched like the MinGW sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELISTO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${VELISTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELISTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${VELISTO_MINGW_TRIPLE}-windres)
set(CMAKE_AR           /usr/bin/${VELISTO_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${VELISTO_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Passed down to try_compile projects too, which re-read this file.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELISTO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${VELISTO_MINGW_TRIPLE} ${VELISTO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
