# 64-bit Windows, built with mingw-w64 and run under wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZOR_WINEARCH win64)
set(ZOR_WINE_LOADER_NAME wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
