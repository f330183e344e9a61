# Assets that come from npm (see package.json; scripts/setup installs them).
set(DASHBOARD_NODE_MODULES "${CMAKE_SOURCE_DIR}/node_modules")
set(MDI_CSS "${DASHBOARD_NODE_MODULES}/@mdi/font/css/materialdesignicons.css")
set(MDI_TTF "${DASHBOARD_NODE_MODULES}/@mdi/font/fonts/materialdesignicons-webfont.ttf")
if(NOT EXISTS "${MDI_CSS}" OR NOT EXISTS "${MDI_TTF}")
  message(FATAL_ERROR "The icon font is missing: run scripts/setup first.")
endif()

# dashboard_add_icon_font(<target> ICONS <name>...)
# Embeds the icon font in <target> and generates mdi_icons.h, mapping each
# named icon to its code point as the font's stylesheet gives it. A name the
# font does not have fails the build.
function(dashboard_add_icon_font target)
  cmake_parse_arguments(A "" "" "ICONS" ${ARGN})
  file(READ "${MDI_CSS}" css)
  set(entries "")
  foreach(name IN LISTS A_ICONS)
    string(REGEX MATCH "\\.mdi-${name}::before {[ \n]*content: \"\\\\([0-9A-F]+)\"" found "${css}")
    if(NOT found)
      message(FATAL_ERROR "The icon font has no icon named \"${name}\".")
    endif()
    string(APPEND entries "    {\"${name}\", 0x${CMAKE_MATCH_1}},\n")
  endforeach()
  set(header "${CMAKE_CURRENT_BINARY_DIR}/generated/mdi_icons.h")
  file(CONFIGURE OUTPUT "${header}" CONTENT
"// Generated from the icon font's stylesheet; do not edit.
#pragma once
struct MdiIcon { const char *name; char32_t code; };
inline constexpr MdiIcon kMdiIcons[] = {
@entries@};
" @ONLY)
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set_source_files_properties("${MDI_TTF}" PROPERTIES QT_RESOURCE_ALIAS "mdi.ttf")
  qt_add_resources(${target} "mdi_font" PREFIX "/fonts" FILES "${MDI_TTF}")
endfunction()

# The run-time res/ folder (images, templates, the certificate fonts) next to
# the built programs, for the demo and the tests.
add_custom_target(dashboard_res ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/res" "${DASHBOARD_RES_DIR}"
  COMMENT "Copying res/")
