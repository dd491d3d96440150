# SPDX-License-Identifier: MIT
# What goes into the packages beside the program, and how CPack makes them:
#   Linux:   cpack --preset deb     build/deb/tela_<version>_<arch>.deb
#   Windows: cpack --preset win32   build/win32/tela-<version>-win32.zip and .exe (installer)

set(TELA_MAINTAINER "the tela authors <tela-authors@users.noreply.github.com>")

set(CPACK_PACKAGE_NAME tela)
set(CPACK_PACKAGE_VENDOR "the tela authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small arcade game on a board of text cells")
set(CPACK_PACKAGE_DESCRIPTION "A single-window game on a board of 20 by 18 text cells. You steer
P through dots and walls with the keys a, s, d and w, while a purple enemy
rolls at random and leaves a trail. Catch the enemy before it corners you.")
set(CPACK_PACKAGE_CONTACT "${TELA_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TELA_HOMEPAGE}")
# The release notes, for Debian's changelog and the Windows README.
include(${PROJECT_SOURCE_DIR}/packaging/releases.cmake)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

# CPack installs into its staging folder with its own default for new folders,
# the umask's unless set; the packages' folders are 0755 whatever it is.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

configure_file(${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake.in ${PROJECT_BINARY_DIR}/cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)

if(WIN32)
  # The zip and the installer hold the same three files.
  # With Windows line ends, for Notepad and the installer's licence page.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  # configure_file gives the template's lines Windows line ends, not the
  # notes put into it.
  string(REPLACE "\n" "\r\n" TELA_RELEASES_TEXT "${TELA_RELEASES_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR "ZIP;NSIS")
  set(CPACK_PACKAGE_FILE_NAME "tela-${PROJECT_VERSION}-win32")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY tela)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY tela)
  set(CPACK_PACKAGE_EXECUTABLES tela tela)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_DISPLAY_NAME tela)
  set(CPACK_NSIS_PACKAGE_NAME tela)
  set(CPACK_NSIS_INSTALLED_ICON_NAME tela.exe)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/app/win32/tela.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/app/win32/tela.ico)
  # Per user, without administrator rights: into the user's own programs
  # folder, with the Start-menu entry and the uninstaller's registration
  # under the user's keys.
  set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\Programs")
  set(CPACK_NSIS_URL_INFO_ABOUT "${TELA_HOMEPAGE}")
  set(CPACK_NSIS_HELP_LINK "${TELA_BUG_TRACKER}")
  set(CPACK_TELA_COPYRIGHT "Copyright (c) 2026 the tela authors. MIT licence.")
  set(CPACK_TELA_APP_ID "${TELA_APP_ID}")
  # The installer's script is our own (packaging/windows/NSIS.template.in),
  # not CPack's, which writes its registry values as strings, asks for the
  # licence to be accepted and leaves a key of its own behind.
  set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
else()
  # Debian's licence file in its machine-readable form, and its changelog.
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE tela_licence)
  set(TELA_LICENSE_BODY "")
  set(tela_in_body OFF)
  foreach(line IN LISTS tela_licence)
    if(line MATCHES "^Permission is hereby granted")
      set(tela_in_body ON)
    endif()
    if(tela_in_body)
      if(line STREQUAL "")
        string(APPEND TELA_LICENSE_BODY " .\n")
      else()
        string(APPEND TELA_LICENSE_BODY " ${line}\n")
      endif()
    endif()
  endforeach()
  string(STRIP "${TELA_LICENSE_BODY}" TELA_LICENSE_BODY)
  set(TELA_LICENSE_BODY " ${TELA_LICENSE_BODY}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog CONTENT "${TELA_DEBIAN_CHANGELOG}" @ONLY)
  find_program(TELA_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${TELA_GZIP} -n -9 -k -f changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(tela_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Wayland sessions without XWayland need Qt's Wayland plugin; Qt draws no
  # text at all without a font. The sound cues are heard through libpulse0
  # (PulseAudio or PipeWire) or libasound2 (ALSA alone), which the game loads
  # only when the sound is turned on, so dpkg-shlibdeps cannot see them; the
  # game plays without them, silent.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-dejavu-core, libpulse0 | libasound2")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # As Debian's own packages are: xz members, and the debugging symbols split
  # off into tela-dbgsym, which CPack strips the program for (so it must not
  # strip it first). The symbols are there only when the build made them.
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/repack.cmake)
endif()

include(CPack)
