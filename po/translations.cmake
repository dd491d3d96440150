# SPDX-License-Identifier: MIT
# The translations of what a user reads around the game: the help (app/), the
# desktop entry and the metainfo. Each language in LINGUAS has its <lang>.po
# here; tela.pot is the template they are made from. After a change to those
# texts:
#   cmake --build <build> --target tela-pot      tela.pot from the sources
#   cmake --build <build> --target tela-update-po  each .po merged with it
# Included from assets/, which makes the desktop entry and the metainfo.

find_program(TELA_MSGFMT msgfmt REQUIRED DOC "gettext's msgfmt, which builds the translations in")
set(tela_po_dir ${CMAKE_CURRENT_LIST_DIR})
file(STRINGS ${tela_po_dir}/LINGUAS tela_linguas REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tela_po_dir}/LINGUAS)

# Where the program looks, relative to itself: in the build beside app/, as
# installed under the prefix.
file(RELATIVE_PATH tela_localedir_from_program
  ${CMAKE_INSTALL_PREFIX}/${TELA_INSTALL_GAMESDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
set(tela_build_localedir ${PROJECT_BINARY_DIR}/app/${tela_localedir_from_program})
cmake_path(NORMAL_PATH tela_build_localedir)

set(tela_po_files)
set(tela_mo_files)
foreach(lang IN LISTS tela_linguas)
  set(po ${tela_po_dir}/${lang}.po)
  set(mo ${tela_build_localedir}/${lang}/LC_MESSAGES/tela.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tela_build_localedir}/${lang}/LC_MESSAGES
    COMMAND ${TELA_MSGFMT} --check --output-file=${mo} ${po}
    DEPENDS ${po}
    COMMENT "Building the ${lang} translation"
    VERBATIM)
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
  list(APPEND tela_po_files ${po})
  list(APPEND tela_mo_files ${mo})
endforeach()
add_custom_target(tela_translations ALL DEPENDS ${tela_mo_files})

# A desktop entry or metainfo with every language's translations merged in:
# tela_translate(<desktop|xml> <untranslated input> <translated output>)
function(tela_translate kind input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${TELA_MSGFMT} --${kind} --template=${input} -d ${tela_po_dir} --output-file=${output}
    DEPENDS ${input} ${tela_po_files} ${tela_po_dir}/LINGUAS
    COMMENT "Translating ${output}"
    VERBATIM)
endfunction()

# The template, from the help's source and the two files as configured. No
# source locations: the configured files are in the build folder, which is
# anywhere.
function(tela_pot_target desktop metainfo)
  find_program(TELA_XGETTEXT xgettext DOC "gettext's xgettext, which makes tela.pot")
  find_program(TELA_MSGMERGE msgmerge DOC "gettext's msgmerge, which brings the .po files up to date")
  if(NOT TELA_XGETTEXT OR NOT TELA_MSGMERGE)
    return()
  endif()
  set(pot ${tela_po_dir}/tela.pot)
  add_custom_target(tela-pot
    COMMAND ${TELA_XGETTEXT} --package-name=tela --package-version=${PROJECT_VERSION}
      --msgid-bugs-address=${TELA_BUG_TRACKER} --copyright-holder=the\ tela\ authors
      --no-location --keyword=tr --from-code=UTF-8 --output=${pot}
      ${PROJECT_SOURCE_DIR}/app/command_line.cpp ${desktop} ${metainfo}
    DEPENDS ${desktop} ${metainfo}
    COMMENT "Writing po/tela.pot"
    VERBATIM)
  set(updates)
  foreach(po IN LISTS tela_po_files)
    list(APPEND updates COMMAND ${TELA_MSGMERGE} --quiet --update --backup=none --no-fuzzy-matching ${po} ${pot})
  endforeach()
  add_custom_target(tela-update-po ${updates} COMMENT "Merging po/tela.pot into each translation" VERBATIM)
endfunction()
