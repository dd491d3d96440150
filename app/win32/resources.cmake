# SPDX-License-Identifier: MIT
# The icon and version resources of tela.exe. Included from app/, so that the
# resource script joins the target in the target's own directory.
enable_language(RC)
find_program(TELA_CONVERT convert REQUIRED DOC "ImageMagick's convert, which packs the icon")

# The window's sizes rendered in assets/, packed into one icon; each stays
# 32-bit with its alpha channel.
set(tela_icon ${CMAKE_CURRENT_BINARY_DIR}/win32/tela.ico)
add_custom_command(OUTPUT ${tela_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/win32
  COMMAND ${TELA_CONVERT} ${TELA_WINDOW_ICON_PNGS} ${tela_icon}
  DEPENDS ${TELA_WINDOW_ICON_PNGS}
  COMMENT "Packing the icon sizes into tela.ico"
  VERBATIM)

set(tela_manifest ${CMAKE_CURRENT_BINARY_DIR}/win32/tela.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tela.manifest.in ${tela_manifest} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tela.rc.in ${CMAKE_CURRENT_BINARY_DIR}/win32/tela.rc @ONLY)
target_sources(tela PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/win32/tela.rc ${tela_icon})
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/win32/tela.rc PROPERTIES OBJECT_DEPENDS "${tela_icon};${tela_manifest}")

# The oldest Windows the program runs on is Vista (6.0): it calls
# GetTickCount64. The headers say so, and Windows checks the numbers before it
# starts the program.
target_link_options(tela PRIVATE
  -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
  -Wl,--major-os-version,6 -Wl,--minor-os-version,0)
