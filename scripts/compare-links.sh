#!/usr/bin/env bash
# Makes the same shell link with the Windows build's link code under Wine and with the native
# build's, reads both back with lnkinfo and compares what a user sees of them (target, arguments,
# working directory, description, icon); then lets Wine's shell open each link, which must run
# the target with those arguments in that working directory.
# Usage: scripts/compare-links.sh NATIVE_LINK_MAKER WINDOWS_LINK_MAKER.exe
# Exit 0 when they agree, 1 when not, 77 when a tool is missing (the test is then skipped).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

native=${1:?native link_maker} windows=${2:?link_maker.exe}
for tool in "$native" "$windows"; do
  [[ -x $tool || -f $tool ]] || { echo "compare-links: $tool is not built" >&2; exit 77; }
done
command -v lnkinfo >/dev/null || { echo "compare-links: lnkinfo is missing" >&2; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-links-XXXXXX")
trap '[[ -n ${KV_KEEP_LINKS:-} ]] || rm -rf "$work"' EXIT
mkdir -p "$work/run"
win() { local p=${1//\//\\}; echo "Z:$p"; }

target='C:\windows\system32\cmd.exe'
description='Play Korvanta'
directory=$(win "$work/run")
icon='C:\Games\Korvanta\Korvanta.exe'
index=3
arguments='/c cd > resolved.txt'

KV_MACHINE="$work/machine" "$native" "$(win "$work/native.lnk")" "$target" "$description" "$directory" \
  "$icon" "$index" "$arguments" || { echo "compare-links: the native build made no link" >&2; exit 1; }
"$KV_WINE" "$windows" "$(win "$work/windows.lnk")" "$target" "$description" "$directory" \
  "$icon" "$index" "$arguments" || { echo "compare-links: the Windows build made no link" >&2; exit 1; }

# The fields lnkinfo shows, one "name: value" line each, in a fixed order.
fields() {
  lnkinfo "$1" | sed -n 's/^\t\(Local path\|Command line arguments\|Working directory\|Description\|Icon location\|Icon index\)\t*: \(.*\)$/\1: \2/p' | sort
}
expected=$(printf '%s\n' "Command line arguments: $arguments" "Description: $description" \
  "Icon index: $index" "Icon location: $icon" "Local path: $target" "Working directory: $directory" | sort)

status=0
for link in native windows; do
  got=$(fields "$work/$link.lnk")
  if [[ $got != "$expected" ]]; then
    echo "compare-links: the $link link reads back differently:" >&2
    diff <(echo "$expected") <(echo "$got") >&2
    status=1
  fi
done

# Wine's shell resolves each link and starts its target; cmd writes its current directory.
for link in windows native; do
  rm -f "$work/run/resolved.txt"
  "$KV_WINE" start /wait /unix "$work/$link.lnk" >/dev/null 2>&1
  for _ in $(seq 300); do [[ -s $work/run/resolved.txt ]] && break; sleep 0.1; done
  seen=$(tr -d '\r\n' < "$work/run/resolved.txt" 2>/dev/null)
  if [[ $seen != "$directory" ]]; then
    echo "compare-links: Wine's shell did not run the $link link's target in its directory (saw '$seen')" >&2
    status=1
  fi
done
((status == 0)) && echo "compare-links: both links read back alike and resolve with Wine's shell"
exit $status
