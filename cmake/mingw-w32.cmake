# Cross build for 32-bit Windows (hosts and libraries that exist only as 32-bit DLLs).
set(CAMTOOLS_MINGW_TRIPLE i686-w64-mingw32 CACHE STRING "mingw target triple")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
