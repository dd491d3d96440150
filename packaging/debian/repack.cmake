# SPDX-License-Identifier: MIT
# Run by cpack after it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS),
# to finish them as Debian's own tools would:
#   - both members xz-compressed (CPack gzips the control member whatever
#     CPACK_DEBIAN_COMPRESSION_TYPE says);
#   - no .comment section (compiler versions) left in the program, which
#     dh_strip removes too;
#   - the debug-symbols package's md5sums naming its files by their paths in
#     the package (CPack writes its own build folder's paths there), and its
#     documentation folder a link to the program's, as Debian's dbgsym
#     packages have it.
# dpkg-deb then builds each again, with every time SOURCE_DATE_EPOCH, owned by
# root, its xz on one thread so that the bytes do not depend on the machine.
cmake_minimum_required(VERSION 3.25)

find_program(tela_dpkg_deb dpkg-deb REQUIRED)
find_program(tela_objcopy objcopy REQUIRED)
find_program(tela_md5sum md5sum REQUIRED)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "repack.cmake: SOURCE_DATE_EPOCH is not set")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(root "${package}.repack")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND ${tela_dpkg_deb} --raw-extract "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${tela_dpkg_deb} --field "${package}" Package
    OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

  if(name MATCHES "-dbgsym$")
    string(REGEX REPLACE "-dbgsym$" "" parent "${name}")
    file(MAKE_DIRECTORY "${root}/usr/share/doc")
    file(CREATE_LINK "${parent}" "${root}/usr/share/doc/${name}" SYMBOLIC)
    # Symbols are read, never run.
    file(GLOB_RECURSE symbols LIST_DIRECTORIES false "${root}/usr/lib/debug/*.debug")
    foreach(f IN LISTS symbols)
      file(CHMOD "${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endforeach()
  else()
    file(GLOB_RECURSE programs LIST_DIRECTORIES false "${root}/usr/games/*" "${root}/usr/bin/*")
    foreach(program IN LISTS programs)
      execute_process(COMMAND ${tela_objcopy} --remove-section=.comment "${program}" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()

  # md5sums: every file of the package but the control files, in order.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    if(IS_SYMLINK "${root}/${f}")
      continue()
    endif()
    file(MD5 "${root}/${f}" sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
  file(CHMOD "${root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  execute_process(COMMAND find "${root}" -exec touch -h -d "@${epoch}" {} +  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  execute_process(COMMAND ${tela_dpkg_deb} --root-owner-group -Zxz --threads-max=1 --build "${root}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
