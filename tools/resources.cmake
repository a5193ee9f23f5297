# The resource tools: the generator of the bitmaps, icon and dialog template committed in
# resources/, and the embedder that the resources library's build runs.
add_executable(karolux_mkres
  ${CMAKE_CURRENT_LIST_DIR}/mkres_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mkres_patterns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mkres_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mkres_dialog.cpp
)
target_include_directories(karolux_mkres PRIVATE ${PROJECT_SOURCE_DIR})

add_executable(karolux_embed_resources ${CMAKE_CURRENT_LIST_DIR}/embed_resources.cpp)

# Refreshing the committed files after a change to a generator: cmake --build <dir> -t karolux_mkres_update
add_custom_target(karolux_mkres_update
  COMMAND karolux_mkres ${PROJECT_SOURCE_DIR}/resources
  COMMENT "Rewriting the generated files in resources/"
  VERBATIM
)

if(KAROLUX_BUILD_TESTS)
  # This folder is added before the top level enables testing.
  enable_testing()
  add_test(NAME resources_match_generators
    COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:karolux_mkres>
            -DCOMMITTED=${PROJECT_SOURCE_DIR}/resources
            -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/mkres_check
            -P ${CMAKE_CURRENT_LIST_DIR}/mkres_check.cmake)
endif()
