# Shared settings of the project's scripts; sourced, not run.
KV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export KV_ROOT
# Everything built outside the tree (Windows libraries, the Wine prefix) lives here.
export KV_CACHE=${KV_CACHE:-$HOME/.cache/korvanta-setup}
export KV_BUILD=${KV_BUILD:-$KV_ROOT/build}
export WINEPREFIX=${WINEPREFIX:-$KV_CACHE/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Wine's menu builder starts behind every link made: it writes menu entries into the host's home
# and holds the linked program open while it looks for icons, so a test deleting it may fail.
case ";$WINEDLLOVERRIDES;" in
  *";winemenubuilder.exe=d;"*) ;;
  *) WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d" ;;
esac
# Debian's wine64 package keeps its loader out of PATH.
KV_WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
KV_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export KV_WINE KV_WINESERVER
# Cache hits across clones: paths inside the tree are hashed relative to it, not by build folder.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$KV_ROOT}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
