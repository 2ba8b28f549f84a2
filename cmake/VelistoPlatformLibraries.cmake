# The third-party libraries the shared code links on each platform, as one
# interface target: VelistoPlatformLibraries.
#
# Linux: the audio codecs (FLAC, Ogg Vorbis) from the system, through
# pkg-config; JUCE's own CMake links the image codecs.
#
# Windows (the MinGW-w64 cross-build, see scripts/build-windows.sh): Debian's
# JUCE leaves out its bundled zlib, libpng and libjpeg, so they come as static
# archives: zlib from the MinGW sysroot, libpng and libjpeg from the prefix the
# build script makes (VELISTO_WINDOWS_PREFIX, searched through the toolchain's
# root path). The audio codecs are not needed by the plug-in and are left out.
add_library(VelistoPlatformLibraries INTERFACE)

if(WIN32)
    # Full file names, so that the static archive wins over an import library.
    find_library(VELISTO_PNG_LIBRARY NAMES libpng16.a libpng.a REQUIRED)
    find_library(VELISTO_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
    find_library(VELISTO_ZLIB_LIBRARY NAMES libz.a REQUIRED)
    find_path(VELISTO_PNG_INCLUDE_DIR png.h REQUIRED)
    find_path(VELISTO_JPEG_INCLUDE_DIR jpeglib.h REQUIRED)
    find_path(VELISTO_ZLIB_INCLUDE_DIR zlib.h REQUIRED)

    target_include_directories(VelistoPlatformLibraries INTERFACE
        ${VELISTO_PNG_INCLUDE_DIR} ${VELISTO_JPEG_INCLUDE_DIR} ${VELISTO_ZLIB_INCLUDE_DIR})
    target_link_libraries(VelistoPlatformLibraries INTERFACE
        ${VELISTO_PNG_LIBRARY} ${VELISTO_JPEG_LIBRARY} ${VELISTO_ZLIB_LIBRARY})
    target_compile_definitions(VelistoPlatformLibraries INTERFACE
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VELISTO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
    target_link_libraries(VelistoPlatformLibraries INTERFACE PkgConfig::VELISTO_CODECS)
endif()
