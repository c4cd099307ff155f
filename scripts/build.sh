#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [linux|mingw64|mingw32|bench|fuzz]...
# (default: linux mingw64 mingw32). Build folders are $KV_BUILD/<name>.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

configure() {
  local name=$1; shift
  local launcher=()
  # A compiler cache makes rebuilds in fresh clones and side-by-side work trees cheap.
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$KV_ROOT" -B "$KV_BUILD/$name" -G Ninja -Wno-dev "${launcher[@]}" "$@" >/dev/null
}

build_one() {
  case $1 in
    linux)   configure linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=ON ;;
    bench)   configure bench -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF -DKV_BENCH=ON ;;
    fuzz)    configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF -DKV_FUZZ=ON \
                        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ;;
    mingw64|mingw32)
      configure "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$KV_ROOT/cmake/$1.cmake" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$KV_ROOT/scripts/wine-run.sh" ;;
    *) echo "build.sh: unknown build '$1'" >&2; exit 2 ;;
  esac
  echo "build: $1"
  cmake --build "$KV_BUILD/$1"
}

(($#)) || set -- linux mingw64 mingw32
for b in "$@"; do build_one "$b"; done
