#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix. Wine's
# background processes inherit our output pipe, so the program's output goes
# to a file first and is printed when it ends.
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=${ZRV_WINEPREFIX:-$here/../build/win32/wineprefix}}"
export WINEPREFIX
# The programs are 32-bit: a prefix made here must be one too, not Wine's
# default 64-bit one.
export WINEARCH=${WINEARCH:-win32}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
status=$?
tr -d '\r' <"$out"
rm -f "$out"
exit $status
