# SPDX-License-Identifier: MIT
# Builds that give the same bytes from the same commit in any folder, on any
# day: no build paths in the objects, no link time in the exe, and one time for
# every file time in the packages.

option(TELA_REPRODUCIBLE "Keep build paths and times out of what is built" OFF)

# The packages' file times: SOURCE_DATE_EPOCH when the builder sets it, as
# Debian's do, otherwise the time of the last commit; without git, the release
# day.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(tela_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE tela_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE tela_git)
  if(NOT tela_git EQUAL 0 OR NOT tela_epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND date -u -d "${TELA_RELEASE_DATE}" +%s
      OUTPUT_VARIABLE tela_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
set(TELA_SOURCE_DATE_EPOCH "${tela_epoch}")

if(TELA_REPRODUCIBLE)
  # The build folder goes last: it may lie inside the source folder, and where
  # two maps match, GCC takes the later one.
  add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=/usr/src/tela
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=/usr/src/tela/build)
endif()
