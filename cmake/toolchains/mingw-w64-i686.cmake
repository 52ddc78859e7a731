# 32-bit Windows, built with mingw-w64 and run under wine in a 32-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZOR_MINGW_TRIPLE i686-w64-mingw32)
set(ZOR_WINEARCH win32)
set(ZOR_WINE_LOADER_NAME wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
