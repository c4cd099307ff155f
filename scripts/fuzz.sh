#!/usr/bin/env bash
# Fuzzes libFuzzer targets for the given number of seconds each (default 60), starting from their
# committed seed corpora: every target, or only those named after the seconds. New inputs go to
# build/fuzz-corpus/<target>, never into the tree; inputs that fail go to
# build/fuzz-findings/<target>. A target without a finding prints one line with its execution
# count; a finding prints the sanitizer's report lines and the reproducer's path, and the script
# ends with a non-zero status once every target has run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
seconds=${1:-60}
shift || true
"$KV_ROOT/scripts/setup.sh"
"$KV_ROOT/scripts/build.sh" fuzz
targets=()
if (($#)); then
  for name in "$@"; do
    target=$(find "$KV_BUILD/fuzz/fuzz" -name "fuzz_$name" -type f -executable)
    [[ -n "$target" ]] || { echo "fuzz: no target $name" >&2; exit 2; }
    targets+=("$target")
  done
else
  mapfile -t targets < <(find "$KV_BUILD/fuzz/fuzz" -name "fuzz_*" -type f -executable | sort)
fi
findings=0
for target in "${targets[@]}"; do
  name=${target##*/fuzz_}
  work="$KV_BUILD/fuzz-corpus/$name"
  found="$KV_BUILD/fuzz-findings/$name"
  log="$KV_BUILD/fuzz-logs/$name.log"
  mkdir -p "$work" "$found" "$(dirname "$log")"
  status=0
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$found/" "$work" "$KV_ROOT/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if ((status == 0)); then
    echo "fuzz: $name: ${runs:-?} runs in ${seconds}s, no finding"
    continue
  fi
  findings=$((findings + 1))
  echo "fuzz: $name: FINDING after ${runs:-?} runs (exit status $status), log $log"
  grep -E '^(==[0-9]+==ERROR|SUMMARY:|[^ ]*: runtime error:)|ERROR: libFuzzer|Test unit written to' "$log" |
    sed 's/^/  /' || tail -n 20 "$log" | sed 's/^/  /'
done
if ((findings)); then
  echo "fuzz: $findings target(s) with findings" >&2
  exit 1
fi
