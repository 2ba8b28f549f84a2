# Pictures drawn by tools/draw_assets (committed under assets/) and the two
# Inter faces from Debian's fonts-inter, embedded into the module.
set(VELISTO_INTER_DIR "/usr/share/fonts/opentype/inter" CACHE PATH "Where fonts-inter installs its faces")

file(GLOB VELISTO_PICTURES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png")

juce_add_binary_data(VelistoAssets
    HEADER_NAME VelistoAssets.h
    NAMESPACE VelistoAssets
    SOURCES
        ${VELISTO_PICTURES}
        "${VELISTO_INTER_DIR}/Inter-Regular.otf"
        "${VELISTO_INTER_DIR}/Inter-BoldItalic.otf")

set_target_properties(VelistoAssets PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden)
