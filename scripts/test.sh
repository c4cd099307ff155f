#!/usr/bin/env bash
# Runs every test on a fresh or prepared Debian machine: set-up, the three builds, the native
# tests (with sanitizers, including the fuzz corpus replays) and the Windows tests under wine64.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" linux mingw64 mingw32

status=0
echo "== native tests"
ctest --test-dir "$KV_BUILD/linux" --output-on-failure -j2 || status=1

echo "== Windows x86_64 tests under wine64"
# One persistent wineserver for the whole run saves starting it for every test; Xvfb gives the
# tests that open real windows a display.
"$KV_WINESERVER" -p 60 || true
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$KV_BUILD/mingw64" --output-on-failure -j2 || status=1
"$KV_WINESERVER" -k 2>/dev/null || true

passed_line=$( ((status == 0)) && echo "all test suites passed" || echo "some tests failed")
echo "$passed_line"
exit $status
