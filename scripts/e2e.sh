#!/usr/bin/env bash
# The whole demo installation on one build, as a player does it: set-up, the build, the demo
# distribution (scripts/make-demo.sh), then tests/e2e/demo_run.py drives the program with real
# clicks through the language dialog, the wizard, the disk prompt and the removal by the installed
# uninstaller, and checks files, registry and links after each.
#   scripts/e2e.sh           the native program (build/linux), on a machine folder of its own
#   scripts/e2e.sh --wine    setup.exe of build/mingw64 under Wine, in a Wine prefix of its own
#   --keep                   keep the run's scratch folder (program, machine or prefix, logs)
#   --keyboard               the same with the keyboard alone (tests/e2e/keyboard_run.py); its
#                            pictures go to build/<build>/artefacts/e2e-keys/
#   --zstd                   the demo packed with zstd blocks (KV_DEMO_METHOD=zstd)
#   --scale                  the windows at /SCALE=1, 2 and 3 on an Xvfb of their own
#                            (tests/e2e/scale_run.py); pictures in build/<build>/artefacts/e2e-scale/
# The pictures of the pages go to build/<build>/artefacts/e2e/. With DISPLAY set the run uses that
# display (it moves the pointer there); without one it starts an Xvfb of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

wine=0
script=demo_run.py out=e2e
extra=()
for arg in "$@"; do
  case $arg in
    --wine) wine=1 ;;
    --keep) extra+=(--keep) ;;
    --keyboard) script=keyboard_run.py out=e2e-keys ;;
    --zstd) export KV_DEMO_METHOD=zstd ;;
    --scale) script=scale_run.py out=e2e-scale ;;
    *) echo "usage: scripts/e2e.sh [--wine] [--keep] [--keyboard|--scale] [--zstd]" >&2; exit 2 ;;
  esac
done

"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" linux
if ((wine)); then
  "$KV_ROOT/scripts/build.sh" mingw64
  build=$KV_BUILD/mingw64 program=$KV_BUILD/mingw64/app/setup.exe extra+=(--wine)
else
  build=$KV_BUILD/linux program=$KV_BUILD/linux/app/setup
fi
kvtool=$KV_BUILD/linux/tools/kvtool
"$KV_ROOT/scripts/make-demo.sh" "$KV_BUILD/demo"
exec python3 "$KV_ROOT/tests/e2e/$script" --program "$program" --kvtool "$kvtool" --demo "$KV_BUILD/demo" \
  --out "$build/artefacts/$out" "${extra[@]}"
