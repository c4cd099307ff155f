#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian bookworm machine, as root.
# Idempotent and quiet: packages are installed only when missing, and the Windows builds of
# libjpeg-turbo, libzstd and GoogleTest are made once into the cache folder and reused after that.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/env.sh"

packages=(
  cmake ninja-build ccache g++ make pkg-config dpkg-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686
  wine64 xvfb xauth xdotool
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs libzstd-dev zstd libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libx11-dev
  fonts-dejavu-core liblnk-utils imagemagick python3 libtomlplusplus-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$KV_CACHE"

# Fetches Debian's source package $1 once into $KV_CACHE/src/$1. Where the newest version's
# files cannot be had (a security update the mirror does not carry), an older one is taken.
fetch_source() {
  local package=$1 src="$KV_CACHE/src/$1"
  [[ -d "$src" ]] && return
  if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > /etc/apt/sources.list.d/kv-deb-src.sources
    apt-get update -qq
  fi
  local get="$KV_CACHE/src/get-$package" version
  for version in "" $(apt-cache showsrc "$package" | awk '/^Version:/ {print "=" $2}'); do
    rm -rf "$get" && mkdir -p "$get"
    (cd "$get" && apt-get source -qq "$package$version" >/dev/null 2>&1) && break
  done
  mv "$(find "$get" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -1)" "$src"
  rm -rf "$get"
}

# Debian ships no MinGW build of libjpeg: build it from Debian's own source package.
build_libjpeg() {
  local arch=$1 prefix="$KV_CACHE/$1/libjpeg"
  [[ -f "$prefix/lib/libjpeg.a" ]] && return
  local src="$KV_CACHE/src/libjpeg-turbo"
  fetch_source libjpeg-turbo
  echo "setup: building libjpeg-turbo for $arch"
  cmake -S "$src" -B "$KV_CACHE/build/$arch/libjpeg" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DWITH_SIMD=0 -DENABLE_SHARED=0 -DENABLE_STATIC=1 \
    -DWITH_TURBOJPEG=0 >/dev/null
  cmake --build "$KV_CACHE/build/$arch/libjpeg" >/dev/null
  cmake --install "$KV_CACHE/build/$arch/libjpeg" >/dev/null
}

# Nor of libzstd, the second block codec of the archives: the static library alone, without
# the decoder of the format's old (pre-1.0) frames, which no archive holds.
build_libzstd() {
  local arch=$1 prefix="$KV_CACHE/$1/libzstd"
  [[ -f "$prefix/lib/libzstd.a" ]] && return
  fetch_source libzstd
  echo "setup: building libzstd for $arch"
  cmake -S "$KV_CACHE/src/libzstd/build/cmake" -B "$KV_CACHE/build/$arch/libzstd" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF \
    -DZSTD_MULTITHREAD_SUPPORT=OFF >/dev/null
  cmake --build "$KV_CACHE/build/$arch/libzstd" >/dev/null
  cmake --install "$KV_CACHE/build/$arch/libzstd" >/dev/null
}

# GoogleTest for the Windows targets, from the sources Debian installs in /usr/src/googletest.
build_gtest() {
  local arch=$1 prefix="$KV_CACHE/$1/gtest"
  [[ -f "$prefix/lib/libgtest.a" ]] && return
  echo "setup: building GoogleTest for $arch"
  cmake -S /usr/src/googletest -B "$KV_CACHE/build/$arch/gtest" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/$arch.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$KV_CACHE/build/$arch/gtest" >/dev/null
  cmake --install "$KV_CACHE/build/$arch/gtest" >/dev/null
}

for arch in mingw64 mingw32; do
  build_libjpeg "$arch"
  build_libzstd "$arch"
  build_gtest "$arch"
done

# One quiet Wine prefix, made once.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "setup: creating the Wine prefix"
  mkdir -p "$WINEPREFIX"
  "$KV_WINE" wineboot -i >/dev/null 2>&1 || true
  "$KV_WINESERVER" -w || true
fi
