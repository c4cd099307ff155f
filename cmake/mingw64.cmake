# Cross build for 64-bit Windows with Debian's MinGW-w64.
set(KV_MINGW_CPU x86_64)
set(KV_MINGW_BUILD mingw64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
