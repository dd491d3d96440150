# SPDX-License-Identifier: MIT
# The program as a page, in a folder of its own that holds the page and
# nothing else: tela.html, tela.js, tela.wasm, the service worker, the web app
# manifest, the icons, and the .br and .gz copies a server can send instead.
# Any static file server can serve it as it is.
set(TELA_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE INTERNAL "The page's deployable folder")
set(tela_site ${TELA_SITE_DIR})
set(tela_page_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
# The program writes tela.js and tela.wasm there; tela.html is the page's own,
# which loads them itself.
set_target_properties(tela PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${tela_site})
target_link_options(tela PRIVATE
  -sENVIRONMENT=web
  # The program has no files to read or write.
  -sFILESYSTEM=0
  # The page's Content-Security-Policy allows no eval.
  -sDYNAMIC_EXECUTION=0
  "SHELL:--post-js ${tela_page_dir}/whole.js")
set_property(TARGET tela APPEND PROPERTY LINK_DEPENDS ${tela_page_dir}/whole.js)

# The icons the page and its manifest name, beside it.
set(tela_page_icons)
set(tela_manifest_icons)
set(tela_page_icon_dir ${tela_site}/icons)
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
configure_file(web/tela.webmanifest.json.in ${tela_site}/tela.webmanifest @ONLY)
add_custom_target(tela_page_icons ALL DEPENDS ${tela_page_icons})
# The copies need the renders, which another folder's target makes.
add_dependencies(tela_page_icons tela_icons_rendered)
add_dependencies(tela tela_page_icons)

# The page itself (tela.html and index.html, its loader and its style sheet),
# the service worker and the compressed copies, once the program and the icons
# are there.
find_program(TELA_NODE NAMES node nodejs REQUIRED DOC "Node.js, which finishes the page's folder")
set(tela_site_stamp ${CMAKE_CURRENT_BINARY_DIR}/site.stamp)
add_custom_command(OUTPUT ${tela_site_stamp}
  COMMAND ${TELA_NODE} ${tela_page_dir}/site.mjs ${tela_site} ${tela_page_dir}
  COMMAND ${CMAKE_COMMAND} -E touch ${tela_site_stamp}
  DEPENDS tela ${tela_page_icons} ${tela_site}/tela.webmanifest
          ${tela_page_dir}/site.mjs ${tela_page_dir}/tela.html ${tela_page_dir}/tela-sw.js
          ${tela_page_dir}/tela-loader.js ${tela_page_dir}/tela.css
  VERBATIM)
add_custom_target(tela_page ALL DEPENDS ${tela_site_stamp})
