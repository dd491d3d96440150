# SPDX-License-Identifier: MIT
# The release notes, written once in NEWS at the top of the tree, in the forms the
# metainfo, Debian's changelog and the Windows README take them. NEWS holds
# one block per release, newest first: a line "VERSION (YYYY-MM-DD)", then
# paragraphs of plain lines and items that start with "* ", each item's
# further lines indented by two spaces. Sets
#   TELA_RELEASES_XML        the metainfo's <release> elements
#   TELA_DEBIAN_CHANGELOG    the whole Debian changelog
#   TELA_RELEASES_TEXT       the notes as NEWS has them, for a reader
# The newest release must be this version, on TELA_RELEASE_DATE.

set(tela_news ${PROJECT_SOURCE_DIR}/NEWS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tela_news})
file(READ ${tela_news} TELA_RELEASES_TEXT)
if(TELA_RELEASES_TEXT MATCHES ";")
  message(FATAL_ERROR "NEWS: no semicolons, please: CMake reads them as list separators")
endif()
string(REGEX REPLACE "\n$" "" tela_news_body "${TELA_RELEASES_TEXT}")
string(REPLACE "\n" ";" tela_news_lines "${tela_news_body}")

function(tela_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(TELA_RELEASES_XML "")
set(TELA_DEBIAN_CHANGELOG "")
set(tela_version "")
set(tela_first_version "")
set(tela_first_date "")
# Ends the block being read (a paragraph or an item) and the release being read.
macro(tela_end_block)
  if(tela_block_kind STREQUAL "p")
    tela_xml_escape(tela_escaped "${tela_block_xml}")
    if(tela_in_list)
      string(APPEND tela_release_xml "        </ul>\n")
      set(tela_in_list OFF)
    endif()
    string(APPEND tela_release_xml "        <p>${tela_escaped}</p>\n")
  elseif(tela_block_kind STREQUAL "li")
    tela_xml_escape(tela_escaped "${tela_block_xml}")
    if(NOT tela_in_list)
      string(APPEND tela_release_xml "        <ul>\n")
      set(tela_in_list ON)
    endif()
    string(APPEND tela_release_xml "          <li>${tela_escaped}</li>\n")
  endif()
  set(tela_block_kind "")
endmacro()
macro(tela_end_release)
  tela_end_block()
  if(NOT tela_version STREQUAL "")
    if(tela_in_list)
      string(APPEND tela_release_xml "        </ul>\n")
    endif()
    string(APPEND TELA_RELEASES_XML
      "    <release version=\"${tela_version}\" date=\"${tela_date}\">\n"
      "      <description>\n${tela_release_xml}      </description>\n"
      "    </release>\n")
    execute_process(COMMAND date -u -R -d "${tela_date} 12:00"
      OUTPUT_VARIABLE tela_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT TELA_DEBIAN_CHANGELOG STREQUAL "")
      string(APPEND TELA_DEBIAN_CHANGELOG "\n")
    endif()
    string(APPEND TELA_DEBIAN_CHANGELOG
      "tela (${tela_version}) unstable; urgency=medium\n\n${tela_release_debian}\n"
      " -- ${TELA_MAINTAINER}  ${tela_rfc2822}\n")
  endif()
endmacro()

set(tela_block_kind "")
set(tela_in_list OFF)
foreach(line IN LISTS tela_news_lines)
  if(line MATCHES "^([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
    tela_end_release()
    set(tela_version ${CMAKE_MATCH_1})
    set(tela_date ${CMAKE_MATCH_2})
    if(tela_first_version STREQUAL "")
      set(tela_first_version ${tela_version})
      set(tela_first_date ${tela_date})
    endif()
    set(tela_release_xml "")
    set(tela_release_debian "")
    set(tela_in_list OFF)
  elseif(tela_version STREQUAL "")
    message(FATAL_ERROR "NEWS must start with a line \"VERSION (YYYY-MM-DD)\", not \"${line}\"")
  elseif(line MATCHES "^\\* (.+)$")
    tela_end_block()
    set(tela_block_kind li)
    set(tela_block_xml "${CMAKE_MATCH_1}")
    string(APPEND tela_release_debian "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.+)$" AND tela_block_kind STREQUAL "li")
    string(APPEND tela_block_xml " ${CMAKE_MATCH_1}")
    string(APPEND tela_release_debian "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
    tela_end_block()
  elseif(tela_block_kind STREQUAL "p")
    string(APPEND tela_block_xml " ${line}")
    string(APPEND tela_release_debian "    ${line}\n")
  else()
    tela_end_block()
    set(tela_block_kind p)
    set(tela_block_xml "${line}")
    string(APPEND tela_release_debian "  * ${line}\n")
  endif()
endforeach()
tela_end_release()

if(NOT tela_first_version STREQUAL PROJECT_VERSION OR NOT tela_first_date STREQUAL TELA_RELEASE_DATE)
  message(FATAL_ERROR "NEWS starts with ${tela_first_version} of ${tela_first_date}, "
    "but this is ${PROJECT_VERSION} of ${TELA_RELEASE_DATE}: add this release's notes at the top")
endif()
