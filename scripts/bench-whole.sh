#!/usr/bin/env bash
# Builds the release programs and the demo's setup data, then compares whole runs of the setup
# program and kvtool against tar, cp and zstd (scripts/bench_whole.py; its options pass through).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KV_ROOT/scripts/build.sh" bench
[[ -f "$KV_BUILD/demo/setup.cbf" ]] || KVTOOL="$KV_BUILD/bench/tools/kvtool" "$KV_ROOT/scripts/make-demo.sh"
for tool in strace zstd; do
  command -v "$tool" >/dev/null || apt-get install -y -qq --no-install-recommends "$tool" >/dev/null
done
exec python3 "$KV_ROOT/scripts/bench_whole.py" "$@"
