# SPDX-License-Identifier: MIT
# The program as a page: tela.html, tela.js and tela.wasm side by side in the
# build folder of app/, with the icons and the web app manifest, ready for any
# static file server.
set(tela_page_shell ${CMAKE_CURRENT_SOURCE_DIR}/web/tela.html)
set_target_properties(tela PROPERTIES SUFFIX ".html")
target_link_options(tela PRIVATE
  "SHELL:--shell-file ${tela_page_shell}"
  -sENVIRONMENT=web
  # The program has no files to read or write.
  -sFILESYSTEM=0
  # Debian's emscripten cannot start its HTML minifier; the page is small as written.
  -sMINIFY_HTML=0)
set_property(TARGET tela APPEND PROPERTY LINK_DEPENDS ${tela_page_shell})

# The icons the page and its manifest name, beside it.
set(tela_page_icons)
set(tela_manifest_icons)
set(tela_page_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
foreach(size 32 48 96 128 192 256 512)
  set(icon ${tela_page_icon_dir}/tela-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E copy ${TELA_ICON_DIR}/tela-${size}.png ${icon}
    DEPENDS ${TELA_ICON_DIR}/tela-${size}.png
    VERBATIM)
  list(APPEND tela_page_icons ${icon})
  list(APPEND tela_manifest_icons
    "    { \"src\": \"icons/tela-${size}.png\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\" }")
endforeach()
add_custom_command(OUTPUT ${tela_page_icon_dir}/tela.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${TELA_ICON_SVG} ${tela_page_icon_dir}/tela.svg
  DEPENDS ${TELA_ICON_SVG}
  VERBATIM)
list(APPEND tela_page_icons ${tela_page_icon_dir}/tela.svg)
list(APPEND tela_manifest_icons
  "    { \"src\": \"icons/tela.svg\", \"sizes\": \"any\", \"type\": \"image/svg+xml\" }")
list(JOIN tela_manifest_icons ",\n" TELA_MANIFEST_ICONS)
configure_file(web/tela.webmanifest.json.in ${CMAKE_CURRENT_BINARY_DIR}/tela.webmanifest @ONLY)
add_custom_target(tela_page_icons ALL DEPENDS ${tela_page_icons})
# The copies need the renders, which another folder's target makes.
add_dependencies(tela_page_icons tela_icons_rendered)
add_dependencies(tela tela_page_icons)
