#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs each, and prints every benchmark's time as a ratio
# to the anchor of its executable (the benchmark whose name starts with BM_Anchor).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KV_ROOT/scripts/setup.sh"
# Unix compress, for the LZW benchmark's comparison of compression ratios.
dpkg-query -W -f='${Status}' ncompress 2>/dev/null | grep -q 'install ok installed' ||
  apt-get install -y -qq --no-install-recommends ncompress >/dev/null
"$KV_ROOT/scripts/build.sh" bench
for exe in $(find "$KV_BUILD/bench/bench" -name "bench_*" -type f -executable | sort); do
  echo "== ${exe##*/}"
  "$exe" --benchmark_format=json --benchmark_min_time=0.2 2>/dev/null | python3 "$KV_ROOT/scripts/bench_ratios.py"
done
