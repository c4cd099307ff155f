# Cross build for 32-bit Windows with Debian's MinGW-w64.
set(KV_MINGW_CPU i686)
set(KV_MINGW_BUILD mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
