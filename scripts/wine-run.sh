#!/usr/bin/env bash
# Runs a Windows executable under wine64 with the project's quiet prefix. CTest uses this as the
# cross-compiling emulator, so `ctest` in a Windows build directory runs the tests under Wine.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
exec "$KV_WINE" "$@"
