#!/usr/bin/env bash
# Fuzzes every libFuzzer target for the given number of seconds each (default 60), starting from
# its committed seed corpus. New inputs go to build/fuzz-corpus/<target>, never into the tree.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
seconds=${1:-60}
"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" fuzz
for target in $(find "$KV_BUILD/fuzz/fuzz" -name "fuzz_*" -type f -executable | sort); do
  name=${target##*/fuzz_}
  work="$KV_BUILD/fuzz-corpus/$name"
  mkdir -p "$work"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    "$work" "$KV_ROOT/fuzz/corpus/$name" 2>&1 | tail -n 3
done
