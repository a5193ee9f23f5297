# Fonts and text: glyphs from the system's font files through FreeType, matched by fontconfig.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_sources(karolux_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text.cpp)
target_link_libraries(karolux_platform PRIVATE Freetype::Freetype Fontconfig::Fontconfig)
