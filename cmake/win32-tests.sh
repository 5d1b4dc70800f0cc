#!/bin/bash
# Builds the Windows programs and runs their tests under Wine, in the build's
# own 32-bit prefix, on a virtual display (the dialog tests open real windows).
# Arguments go to ctest (for example -R ConverterDialog).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
cd "$source_dir" || exit 1

export WINEPREFIX="$source_dir/build/win32/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
quiet() { "$@" </dev/null >/dev/null 2>&1; }

if [ -z "${ZRV_WIN32_TESTS_DISPLAY:-}" ]; then
  cmake --preset win32 || exit 1
  # Everything Wine does from here on needs the one display: the desktop
  # process that wineboot starts serves the windows of every later program.
  quiet wineserver -k
  quiet wineserver -w
  # A screen larger than the converter's dialog, which opens centred on it.
  exec xvfb-run -a -s "-screen 0 1024x768x24" env ZRV_WIN32_TESTS_DISPLAY=1 bash "$0" "$@"
fi

stop_wine() {
  quiet wineserver -k
  quiet wineserver -w
}

# The prefix is made and warmed before the tests: CTest lists each suite's
# tests by running it under Wine, and parallel listings would race to create
# it. A persistent server started outside CTest also keeps Wine's services
# from inheriting CTest's pipes.
if [ -f "$WINEPREFIX/system.reg" ] && grep -q '^#arch=win64' "$WINEPREFIX/system.reg"; then
  rm -rf "$WINEPREFIX"
fi
mkdir -p "$(dirname "$WINEPREFIX")"
quiet wineserver -p
WINEARCH=win32 quiet wine wineboot -i

if ! cmake --build --preset win32 -j "$(nproc)"; then
  stop_wine
  exit 1
fi

ctest --preset win32 "$@"
status=$?

stop_wine
exit $status
