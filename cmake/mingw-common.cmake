# Shared by the two MinGW-w64 toolchain files, which set KV_MINGW_CPU (x86_64 or i686) and
# KV_MINGW_BUILD (mingw64 or mingw32) first. Posix thread model, static runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KV_MINGW_CPU})
set(CMAKE_C_COMPILER ${KV_MINGW_CPU}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_CPU}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_CPU}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_CPU}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Libraries that Debian does not package for MinGW are built by scripts/setup.sh into the cache.
if(DEFINED ENV{KV_CACHE})
  list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{KV_CACHE}/${KV_MINGW_BUILD}/gtest" "$ENV{KV_CACHE}/${KV_MINGW_BUILD}/libjpeg"
       "$ENV{KV_CACHE}/${KV_MINGW_BUILD}/libzstd")
endif()
