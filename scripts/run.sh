#!/usr/bin/env bash
# The program's main job: set-up, a native build, the demo data packed from demo/, then the setup
# program started in the demo distribution folder on a machine folder of its own ($KV_MACHINE,
# default build/demo-machine).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" linux
demo="$KV_BUILD/demo"
mkdir -p "$demo"
# The distribution folder: the program beside its data archive, packed from demo/setup.
"$KV_BUILD/linux/tools/kvtool" archive pack "$demo/setup.cbf" "$KV_ROOT/demo/setup" --force
cp "$KV_BUILD/linux/app/setup" "$demo/setup"
export KV_MACHINE=${KV_MACHINE:-$KV_BUILD/demo-machine}
cd "$demo"
echo "run: starting $demo/setup (machine folder $KV_MACHINE)"
set +e
./setup "$@"
code=$?
echo "run: setup ended with exit code $code"
exit $code
