#!/bin/bash
# Builds both packages with CPack from the built presets and checks what they
# hold: the ZIP for Windows players and the .tar.gz of the Linux programs.
#
#   bash tests/e2e/packages.sh [OUTDIR]     (default build/e2e/packages)
#
# The ZIP is unpacked into OUTDIR/windows and the tarball into OUTDIR/linux;
# the end-to-end test runs the Windows programs from the unpacked ZIP.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
out=${1:-$source_dir/build/e2e/packages}
failures=0
fail() { echo "packages: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "packages: ok: $*" >&2; }

rm -rf "$out"
mkdir -p "$out/windows" "$out/linux"

package() {  # package PRESET GLOB: the one package file that cpack made
  (cd "$source_dir/build/$1" && cmake . >/dev/null && cpack -B "$out/cpack-$1" >"$out/cpack-$1.log" 2>&1) ||
    { cat "$out/cpack-$1.log" >&2; return 1; }
  ls "$out/cpack-$1"/$2 2>/dev/null | head -1
}
listing() {  # listing DIR: the files below DIR, sorted
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
}

# --- Windows ------------------------------------------------------------------
zip=$(package win32 '*.zip') || exit 1
[ -n "$zip" ] || { echo "packages: cpack made no ZIP" >&2; exit 1; }
(cd "$out/windows" && cmake -E tar xf "$zip") || fail "the ZIP does not unpack"
expected=$(printf '%s\n' Quintrel.exe README.txt ZRV_Iraq.exe skunkcmp.dll | LC_ALL=C sort)
if [ "$(listing "$out/windows")" = "$expected" ]; then
  pass "$(basename "$zip"): $(listing "$out/windows" | tr '\n' ' ')"
else
  fail "the ZIP holds: $(listing "$out/windows" | tr '\n' ' ')"
fi
if tr -d '\r' <"$out/windows/README.txt" | cmp -s - "$source_dir/docs/PLAYERS.txt" &&
   grep -q $'\r$' "$out/windows/README.txt"; then
  pass "README.txt is docs/PLAYERS.txt with Windows line ends"
else
  fail "README.txt is not docs/PLAYERS.txt with Windows line ends"
fi
# Statically linked: nothing but Windows' own DLLs, and the converter's
# catalogue library beside it.
system_dlls='^(KERNEL32|USER32|ADVAPI32|COMCTL32|GDI32|msvcrt)\.dll$'
for f in ZRV_Iraq.exe Quintrel.exe skunkcmp.dll; do
  [ -f "$out/windows/$f" ] || continue
  imports=$(i686-w64-mingw32-objdump -p "$out/windows/$f" | awk '/DLL Name:/ { print $3 }')
  other=$(echo "$imports" | grep -viE "$system_dlls" | grep -v '^skunkcmp\.dll$')
  if [ -z "$other" ] && { [ "$f" = ZRV_Iraq.exe ] || ! echo "$imports" | grep -q skunkcmp; }; then
    pass "$f imports $(echo "$imports" | tr '\n' ' ')"
  else
    fail "$f imports $(echo "$imports" | tr '\n' ' ')"
  fi
done
for f in ZRV_Iraq.exe Quintrel.exe; do
  [ -f "$out/windows/$f" ] || continue
  # Resource types 16 (version) and 24 (manifest); the version texts; the
  # manifest's common controls.
  types=$(i686-w64-mingw32-objdump -p "$out/windows/$f" | sed -n '/Type Table/,/^$/p' | grep -c -E '^0[0-9a-f]+ +Entry: ID: 0x0000(10|18),')
  if [ "$types" -eq 2 ] && strings -el "$out/windows/$f" | grep -A1 -x FileVersion | grep -qx '2.00' &&
     grep -q 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$out/windows/$f"; then
    pass "$f carries version 2.00 and a manifest for common controls 6"
  else
    fail "$f lacks its version resource or its manifest"
  fi
done

# --- Linux --------------------------------------------------------------------
tgz=$(package native '*.tar.gz') || exit 1
[ -n "$tgz" ] || { echo "packages: cpack made no .tar.gz" >&2; exit 1; }
tar xzf "$tgz" -C "$out/linux" || fail "the .tar.gz does not unpack"
top=$(ls -d "$out/linux"/*/ | head -1)
expected=$(printf '%s\n' bin/ccat bin/quintrel bin/theatre-preview bin/theatre-sample bin/zrv-iraq \
  lib/libplatform.so lib/libskunkcmp.so share/doc/ZorvaneTheatreTools/PLAYERS.txt \
  share/doc/ZorvaneTheatreTools/README.md | LC_ALL=C sort)
if [ "$(listing "$top")" = "$expected" ]; then
  pass "$(basename "$tgz"): $(listing "$top" | tr '\n' ' ')"
else
  fail "the .tar.gz holds: $(listing "$top" | tr '\n' ' ')"
fi
# The unpacked programs find their libraries beside them, not in the build.
for p in zrv-iraq quintrel; do
  if [ -x "$top/bin/$p" ] && "$top/bin/$p" --version >"$out/$p.version" 2>&1 &&
     ! ldd "$top/bin/$p" | grep -q "$source_dir/build/native/"; then
    pass "$p from the package: $(cat "$out/$p.version")"
  else
    fail "$p from the package does not start on its own: $(cat "$out/$p.version" 2>/dev/null)"
  fi
done

[ "$failures" -eq 0 ]
