# Cross builds for Windows with Debian's mingw-w64 toolchains (the compilers with the POSIX thread
# model, which have std::thread and std::mutex). The including file sets ZOR_MINGW_TRIPLE, the
# toolchain's target triple, ZOR_WINEARCH, the Windows architecture of the wine prefix that the
# built programs run in, and ZOR_WINE_LOADER_NAME, wine's loader for programs of that width.
#
# The programs run under wine: CMake and CTest start them through the emulator set here, in a
# prefix of the build's own (<build>/wineprefix), so that the test runs neither depend on nor
# change the user's wine setup. The loader of the programs' own width starts them directly;
# Debian's `wine` picks the 32-bit loader, which hands 64-bit programs on through a launcher
# that under load now and then fails to start them. Address space randomization is off for them:
# with it, wine now and then finds the addresses it needs taken and fails to start.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER /usr/bin/${ZOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${ZOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${ZOR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ZOR_WINE_LOADER ${ZOR_WINE_LOADER_NAME} HINTS /usr/lib/wine REQUIRED)
find_program(ZOR_WINESERVER wineserver REQUIRED)
find_program(ZOR_SETARCH setarch REQUIRED)
set(ZOR_WINE ${ZOR_SETARCH} --addr-no-randomize ${ZOR_WINE_LOADER})
set(ZOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${ZOR_WINEPREFIX} WINEARCH=${ZOR_WINEARCH} WINEDEBUG=-all ${ZOR_WINE})
