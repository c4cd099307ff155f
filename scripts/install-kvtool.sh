#!/usr/bin/env bash
# Builds the Release kvtool (without the tests, without sanitizers) and installs it.
# Usage: scripts/install-kvtool.sh [PREFIX]   (default ~/.local: the tool goes to PREFIX/bin/kvtool)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

prefix=${1:-$HOME/.local}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$KV_ROOT" -B "$KV_BUILD/release" -G Ninja -Wno-dev "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF >/dev/null
cmake --build "$KV_BUILD/release" --target kvtool
cmake --install "$KV_BUILD/release" --component kvtool --prefix "$prefix"
echo "install-kvtool: $prefix/bin/kvtool"
