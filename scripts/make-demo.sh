#!/usr/bin/env bash
# Builds the demo distribution folder from the sources in demo/ with `kvtool dist build` and the
# project file demo/korvanta.toml, after making what it names and the repository does not hold:
#   the game's files       demo/game_tree.py (disk01/ .. disk03/, laid out by hand)
#   the pictures, icons    demo/make-pictures.sh
#   Extras\Welcome.exe     demo/extras/Welcome.cpp, built with MinGW
# Usage: scripts/make-demo.sh [OUT_DIR]   (default $KV_BUILD/demo)
# KV_DEMO_METHOD=zstd packs every archive with zstd blocks (revision 2) instead of LZW ones.
# Intermediate files go to $KV_DEMO_WORK (default OUT_DIR.work). Every step records a hash of its
# inputs there and is skipped while they stay the same, so a rerun takes a second or two.
# Needs the native kvtool ($KVTOOL, default $KV_BUILD/linux/tools/kvtool), ImageMagick,
# python3, the DejaVu fonts and the x86_64 MinGW compiler (all installed by scripts/setup.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

out=${1:-$KV_BUILD/demo}
work=${KV_DEMO_WORK:-$out.work}
kvtool=${KVTOOL:-$KV_BUILD/linux/tools/kvtool}
method=${KV_DEMO_METHOD:-blocks}
case $method in
  blocks | zstd) ;;
  *) echo "make-demo: KV_DEMO_METHOD is blocks or zstd, not '$method'" >&2; exit 2 ;;
esac
src=$KV_ROOT/demo

[[ -x "$kvtool" ]] || { echo "make-demo: kvtool not found at $kvtool (scripts/build.sh linux)" >&2; exit 1; }
mkdir -p "$out" "$work"

# hash_of FILE...: one hash over the names and contents of the files.
hash_of() { sha256sum "$@" | sha256sum | cut -d' ' -f1; }
# fresh STEP HASH OUTPUT...: true when STEP last ran to its end with the same inputs and its
# outputs are still there.
fresh() {
  local step=$1 hash=$2 output
  shift 2
  [[ -f "$work/$step.done" && $(cat "$work/$step.done") == "$hash" ]] || return 1
  for output; do [[ -e $output ]] || return 1; done
}
done_step() { echo "$2" > "$work/$1.done"; }
# The tree of a folder as names and contents, for the hash of a step that reads a whole folder.
tree_files() { (cd "$1" && find . -type f | LC_ALL=C sort); }

# ---- the game's files ----
game_hash=$(hash_of "$src/game_tree.py")
if ! fresh game "$game_hash" "$work/game"; then
  rm -f "$work/game.done"
  python3 "$src/game_tree.py" "$work/game"
  done_step game "$game_hash"
fi

# ---- the extra program ----
welcome=$work/extras/Welcome.exe
welcome_hash=$(echo "$(hash_of "$src/extras/Welcome.cpp") $(x86_64-w64-mingw32-g++ -dumpfullversion)" | sha256sum)
if ! fresh welcome "$welcome_hash" "$welcome"; then
  mkdir -p "$(dirname "$welcome")"
  x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -Os -s -static -mwindows \
    -Wl,--no-insert-timestamp "$src/extras/Welcome.cpp" -o "$welcome"
  done_step welcome "$welcome_hash"
fi

# ---- pictures ----
pictures_hash=$(hash_of "$src/make-pictures.sh")
if ! fresh pictures "$pictures_hash" "$work/pictures"; then
  rm -rf "$work/pictures"
  "$src/make-pictures.sh" "$work/pictures"
  done_step pictures "$pictures_hash"
fi

# ---- the distribution ----
# demo/korvanta.toml names everything else: the texts and settings, the languages with their fonts,
# the pictures, the disk layout. dist build packs it all and checks the result.
dist_hash=$( (cd "$src" && tree_files . | xargs -d '\n' sha256sum) | cat - <(hash_of "$kvtool" "$work/game.done" \
  "$work/welcome.done" "$work/pictures.done") <(echo "$method") | sha256sum)
if ! fresh dist "$dist_hash" "$out/setup.cbf" "$out/disk01.cbf"; then
  rm -f "$work/dist.done"
  "$kvtool" dist build "$src/korvanta.toml" "$out" --var work="$work" --method "$method"
  done_step dist "$dist_hash"
fi
echo "make-demo: the distribution is in $out"
