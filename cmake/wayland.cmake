# Wayland: the client library and wayland-scanner, for the presenter in platform/qt/ and the
# test tree's virtual pointer. Sets KAROLUX_WAYLAND_CLIENT (the library and the scanner are there)
# and KAROLUX_WAYLAND_PROTOCOLS (the folder of the system's protocol files, when installed).
# KAROLUX_WAYLAND: AUTO builds the Wayland presenter where its packages are installed and says
# so; ON insists on it; OFF leaves it out.
set(KAROLUX_WAYLAND AUTO CACHE STRING
    "Present 1:1 on Wayland at any scale: AUTO, ON or OFF (needs libwayland-dev, wayland-protocols, qt6-base-private-dev)")
set_property(CACHE KAROLUX_WAYLAND PROPERTY STRINGS AUTO ON OFF)

set(KAROLUX_WAYLAND_CLIENT OFF)
set(KAROLUX_WAYLAND_PROTOCOLS "")
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client)
  pkg_get_variable(KAROLUX_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
  pkg_get_variable(KAROLUX_WAYLAND_SCANNER_PC wayland-scanner wayland_scanner)
endif()
find_program(KAROLUX_WAYLAND_SCANNER NAMES wayland-scanner HINTS ${KAROLUX_WAYLAND_SCANNER_PC})
if(WAYLAND_CLIENT_FOUND AND KAROLUX_WAYLAND_SCANNER)
  set(KAROLUX_WAYLAND_CLIENT ON)
  # The scanner writes its protocol code in C.
  enable_language(C)
endif()

# Generates the client header and code of protocol file XML into the build tree and adds them to
# TARGET, whose sources then include "NAME-client-protocol.h".
function(karolux_wayland_protocol target xml name)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${dir}/${name}-client-protocol.h
                     COMMAND ${KAROLUX_WAYLAND_SCANNER} client-header ${xml}
                             ${dir}/${name}-client-protocol.h
                     DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${dir}/${name}-protocol.c
                     COMMAND ${KAROLUX_WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
                     DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
