#!/usr/bin/env bash
# Runs every test on a fresh or prepared Debian machine: set-up, the three builds, the native
# tests (with sanitizers, including the fuzz corpus replays) and the Windows tests under wine64.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" linux mingw64 mingw32

status=0
log=$(mktemp)
# A display of our own for the tests that open real windows (native X11 and Wine's). Without
# -noreset the server resets whenever its last client leaves, and a test connecting meanwhile
# finds no display.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'rm -f "$log"; kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=$display
echo "== native tests"
ctest --test-dir "$KV_BUILD/linux" --output-on-failure -j2 2>&1 | tee -a "$log" || status=1

echo "== Windows x86_64 tests under wine64"
# One wineserver with its helper processes started before CTest: started inside a test they
# would inherit CTest's output pipes and keep it waiting after the test has ended.
"$KV_WINESERVER" -p
"$KV_WINE" wineboot >/dev/null 2>&1 </dev/null || true
ctest --test-dir "$KV_BUILD/mingw64" --output-on-failure -j2 2>&1 | tee -a "$log" || status=1
"$KV_WINESERVER" -k 2>/dev/null || true

# One closing line over both runs, counted in test suites.
total=$(grep -hoE 'tests failed out of [0-9]+' "$log" | awk '{n += $5} END {print n + 0}')
failed=$(grep -hoE '[0-9]+ tests failed out of' "$log" | awk '{n += $1} END {print n + 0}')
echo "$((total - failed)) passed, $failed failed"
exit $status
