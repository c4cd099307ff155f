#!/usr/bin/env bash
# The program's main job: set-up, the native build, the demo distribution built from demo/
# (scripts/make-demo.sh), then the setup program started in the distribution folder.
#   scripts/run.sh          the native program, on a machine folder of its own
#                           ($KV_MACHINE, default build/demo-machine)
#   scripts/run.sh --wine   the Windows build's setup.exe under Wine, in a Wine prefix of its own
#                           ($KV_DEMO_WINEPREFIX, default build/demo-wine)
# Without a display it builds everything, says how to watch the program on a virtual one, and runs
# the end-to-end scenario of scripts/e2e.sh headless on a virtual display of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

wine=0
for arg in "$@"; do
  case $arg in
    --wine) wine=1 ;;
    *) echo "usage: scripts/run.sh [--wine]" >&2; exit 2 ;;
  esac
done

"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" linux
((wine)) && "$KV_ROOT/scripts/build.sh" mingw64
demo=$KV_BUILD/demo
"$KV_ROOT/scripts/make-demo.sh" "$demo"
# The distribution folder: the program beside its data archive and the disks.
if ((wine)); then
  program=setup.exe
  cp "$KV_BUILD/mingw64/app/setup.exe" "$demo/$program"
else
  program=setup
  cp "$KV_BUILD/linux/app/setup" "$demo/$program"
fi

if [[ -z ${DISPLAY:-} ]] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  cat <<EOF
run: the demo distribution is ready in $demo, but there is no display to show the installer on.
run: to watch it on a virtual display of its own:
       xvfb-run -a -s '-screen 0 1024x768x24' scripts/run.sh${*:+ $*}
     or with a display you can take pictures of:
       Xvfb :5 -screen 0 1024x768x24 &  DISPLAY=:5 scripts/run.sh${*:+ $*} &
       DISPLAY=:5 import -window root screen.png      # what the installer shows now
run: meanwhile the whole installation runs headless, by real clicks on a virtual display of its
     own (the scenario of scripts/e2e.sh${*:+ $*}):
EOF
  if ((wine)); then build=$KV_BUILD/mingw64 e2e=(--wine); else build=$KV_BUILD/linux e2e=(); fi
  unset DISPLAY
  exec python3 "$KV_ROOT/tests/e2e/demo_run.py" "${e2e[@]}" --program "$build/app/$program" \
    --kvtool "$KV_BUILD/linux/tools/kvtool" --demo "$demo" --out "$build/artefacts/e2e"
fi

cd "$demo"
set +e
if ((wine)); then
  export WINEPREFIX=${KV_DEMO_WINEPREFIX:-$KV_BUILD/demo-wine}
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "run: making the Wine prefix $WINEPREFIX"
    "$KV_WINE" wineboot -i >/dev/null 2>&1
  fi
  echo "run: starting $demo/$program under Wine (prefix $WINEPREFIX)"
  "$KV_WINE" "./$program"
else
  export KV_MACHINE=${KV_MACHINE:-$KV_BUILD/demo-machine}
  echo "run: starting $demo/$program (machine folder $KV_MACHINE)"
  "./$program"
fi
code=$?
echo "run: setup ended with exit code $code"
exit $code
