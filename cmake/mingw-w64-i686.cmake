# SPDX-License-Identifier: MIT
# Cross-builds tela for 32-bit Windows with Debian's mingw-w64 and runs what it
# builds under wine.
#
#   cmake --preset win32     (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake)
#
# The posix compilers, not the win32 ones: only the posix thread model gives
# std::mutex and std::thread, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(tela_mingw i686-w64-mingw32)
set(CMAKE_C_COMPILER ${tela_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tela_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tela_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tela_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained exe: libgcc, libstdc++ and winpthread linked in, so that it
# needs nothing beside it but the system's own DLLs.
# No link time in the PE header, so that two builds give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# ctest runs the test programs through wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
