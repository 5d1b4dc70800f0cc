#!/bin/bash
# Builds the packages with CPack from the built presets and checks what they
# hold: the ZIP for Windows players, and the .tar.gz and the Debian package of
# the Linux programs.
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
# One folder of its own, so that nothing lands beside JF18's own skunkcmp.dll
# when a player unpacks it into the game's folder.
cpack_version() {  # cpack_version PRESET: the version the packages are named for
  sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$source_dir/build/$1/CPackConfig.cmake"
}
version=$(cpack_version win32)
folder="ZRV_Iraq-$version"
[ "$(basename "$zip")" = "$folder.zip" ] && pass "the ZIP is named $folder.zip" ||
  fail "the ZIP is named $(basename "$zip"), not $folder.zip"
top=$(cd "$out/windows" && find . -mindepth 1 -maxdepth 1 | sed 's|^\./||')
if [ "$top" = "$folder" ]; then
  pass "the ZIP unpacks into $folder/ alone"
else
  fail "the ZIP unpacks into: $(echo "$top" | tr '\n' ' ')(wanted $folder/ alone)"
fi
win="$out/windows/$folder"
expected=$(printf "$folder/%s\n" Quintrel.exe README.htm README.txt ZRV_Iraq.exe skunkcmp.dll | LC_ALL=C sort)
if [ "$(listing "$out/windows")" = "$expected" ]; then
  pass "$(basename "$zip"): $(listing "$out/windows" | tr '\n' ' ')"
else
  fail "the ZIP holds: $(listing "$out/windows" | tr '\n' ' ')"
fi
if tr -d '\r' <"$win/README.txt" |
     cmp -s - <(sed "s/@ZRV_VERSION_TEXT@/$version/g" "$source_dir/docs/PLAYERS.txt") &&
   grep -q $'\r$' "$win/README.txt" && grep -qx "Version $version"$'\r' "$win/README.txt"; then
  pass "README.txt is docs/PLAYERS.txt with Windows line ends"
else
  fail "README.txt is not docs/PLAYERS.txt with Windows line ends"
fi
# The page, made from docs/README.htm.in: every placeholder filled, the
# version and folder named, well-formed enough for xmllint's HTML parser.
if [ -f "$win/README.htm" ] && ! grep -q '@[A-Z_]*@' "$win/README.htm" &&
   grep -q "<code>$folder</code>" "$win/README.htm" && grep -q $'\r$' "$win/README.htm" &&
   xmllint --html --noout "$win/README.htm" 2>"$out/README.htm.lint" && [ ! -s "$out/README.htm.lint" ]; then
  pass "README.htm names $folder and parses cleanly"
else
  fail "README.htm is incomplete or does not parse: $(head -5 "$out/README.htm.lint" 2>/dev/null)"
fi
# Statically linked: nothing but Windows' own DLLs, and the converter's
# catalogue library beside it.
system_dlls='^(KERNEL32|USER32|ADVAPI32|COMCTL32|GDI32|msvcrt|ntdll)\.dll$'
for f in ZRV_Iraq.exe Quintrel.exe skunkcmp.dll; do
  [ -f "$win/$f" ] || continue
  imports=$(i686-w64-mingw32-objdump -p "$win/$f" | awk '/DLL Name:/ { print $3 }')
  other=$(echo "$imports" | grep -viE "$system_dlls" | grep -v '^skunkcmp\.dll$')
  if [ -z "$other" ] && { [ "$f" = ZRV_Iraq.exe ] || ! echo "$imports" | grep -q skunkcmp; }; then
    pass "$f imports $(echo "$imports" | tr '\n' ' ')"
  else
    fail "$f imports $(echo "$imports" | tr '\n' ' ')"
  fi
done
# Stripped: no symbol table and no .debug_* sections in what players get.
for f in ZRV_Iraq.exe Quintrel.exe skunkcmp.dll; do
  [ -f "$win/$f" ] || continue
  sections=$(i686-w64-mingw32-objdump -h "$win/$f" | awk '$2 ~ /^\.debug_/ { print $2 }')
  symbols=$(i686-w64-mingw32-objdump -f "$win/$f" | grep -c 'HAS_SYMS')
  if [ -z "$sections" ] && [ "$symbols" -eq 0 ]; then
    pass "$f is stripped"
  else
    fail "$f carries $(echo $sections) $( [ "$symbols" -gt 0 ] && echo 'a symbol table')"
  fi
done
# The converter imports CCat's members from skunkcmp.dll by name, through its
# delay-import table (bound at its start): each name it holds is one that
# the library beside it exports.
wanted=$(strings "$win/ZRV_Iraq.exe" 2>/dev/null | grep -x '_ZN4CCat[A-Za-z0-9_]*' | LC_ALL=C sort -u)
exported=$(i686-w64-mingw32-objdump -p "$win/skunkcmp.dll" 2>/dev/null |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/\[/ && NF == 3 { print $3 }')
missing=$(comm -23 <(echo "$wanted") <(echo "$exported" | LC_ALL=C sort -u))
if [ "$(echo "$wanted" | grep -c .)" -ge 5 ] && [ -z "$missing" ] &&
   strings "$win/ZRV_Iraq.exe" | grep -qx skunkcmp.dll; then
  pass "ZRV_Iraq.exe imports $(echo "$wanted" | grep -c .) members of CCat by name, all exported by skunkcmp.dll"
else
  fail "ZRV_Iraq.exe's CCat imports: $(echo $wanted); not exported: $(echo $missing)"
fi
# The manifest resource (type 24, id 1) as the program carries it, read back
# with windres: its rc form quotes the XML line by line.
manifest_of() {  # manifest_of EXE: the XML text
  i686-w64-mingw32-windres -J coff -O rc -i "$1" |
    awk '/^1 24 / { inside = 1; next }
         inside && /^END/ { exit }
         inside && /^ *"/ {
           line = $0; sub(/^ *"/, "", line); sub(/"$/, "", line); gsub(/""/, "\"", line)
           if (sub(/\\n$/, "", line)) print line; else printf "%s", line
         }'
}
xpath() {  # xpath FILE EXPR: the expression's value, namespaces ignored
  xmllint --xpath "$2" "$1" 2>/dev/null
}
supported_os='{1f676c76-80e1-4239-95bb-83d0f6d0da78} {35138b9a-5d96-4fbd-8e2d-a2440225f93a} {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} {e2011457-1546-43c5-a5fe-008deee3d3f0}'
for f in ZRV_Iraq.exe Quintrel.exe; do
  [ -f "$win/$f" ] || continue
  # Resource types 16 (version) and 24 (manifest); the version texts.
  types=$(i686-w64-mingw32-objdump -p "$win/$f" | sed -n '/Type Table/,/^$/p' | grep -c -E '^0[0-9a-f]+ +Entry: ID: 0x0000(10|18),')
  texts=$(strings -el "$win/$f")
  if [ "$types" -eq 2 ] && grep -A1 -x FileVersion <<<"$texts" | grep -qxF "$version" &&
     grep -A1 -x LegalCopyright <<<"$texts" | grep -q '^Copyright (C) '; then
    pass "$f carries version $version, its copyright and a manifest"
  else
    fail "$f lacks its version resource or its manifest"
  fi
  # The icon in its four sizes (resource type 3, one image each: 16, 32, 48
  # and 256 pixels), so that Explorer's large views are sharp.
  icons=$(i686-w64-mingw32-objdump -p "$win/$f" |
    awk '/^[0-9a-f]+   Entry: ID: 0x000003,/ { getline; sub(/.*IDs: /, ""); print; exit }')
  [ "$icons" = 4 ] && pass "$f carries its icon in 4 sizes" || fail "$f carries ${icons:-no} icon images, not 4"
  manifest="$out/${f%.exe}.manifest.xml"
  manifest_of "$win/$f" >"$manifest"
  if ! xmllint --noout "$manifest" 2>"$manifest.lint"; then
    fail "$f: its manifest is not well-formed XML: $(head -3 "$manifest.lint")"
    continue
  fi
  level=$(xpath "$manifest" 'string(//*[local-name()="requestedExecutionLevel"]/@level)')
  access=$(xpath "$manifest" 'string(//*[local-name()="requestedExecutionLevel"]/@uiAccess)')
  controls=$(xpath "$manifest" 'string(//*[local-name()="dependentAssembly"]/*[local-name()="assemblyIdentity"][@name="Microsoft.Windows.Common-Controls"]/@version)')
  systems=$(xpath "$manifest" '//*[local-name()="supportedOS"]/@Id' | sed 's/^ *Id="\(.*\)"$/\1/' | LC_ALL=C sort | tr '\n' ' ')
  if [ "$level" = requireAdministrator ] && [ "$access" = false ] && [ "$controls" = 6.0.0.0 ] &&
     [ "$systems" = "$supported_os " ]; then
    pass "$f's manifest: requireAdministrator, common controls 6, Vista to 10/11"
  else
    fail "$f's manifest: level '$level', uiAccess '$access', common controls '$controls', systems '$systems'"
  fi
done

# --- Linux --------------------------------------------------------------------
tgz=$(package native '*.tar.gz') || exit 1
[ -n "$tgz" ] || { echo "packages: cpack made no .tar.gz" >&2; exit 1; }
tar xzf "$tgz" -C "$out/linux" || fail "the .tar.gz does not unpack"
top=$(ls -d "$out/linux"/*/ | head -1)
# The private libraries in a folder of their own, under their SONAME; the
# file names carry project(VERSION) as it stands.
private=lib/zorvane-theatre-tools
so_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$source_dir/build/native/CMakeCache.txt")
linux_files() {  # linux_files PREFIX: what both Linux packages hold below PREFIX
  printf "$1%s\n" bin/ccat bin/quintrel bin/theatre-preview bin/theatre-sample bin/zrv-iraq \
    $private/libplatform.so.2 $private/libplatform.so.$so_version \
    $private/libskunkcmp.so.2 $private/libskunkcmp.so.$so_version \
    share/bash-completion/completions/quintrel share/bash-completion/completions/zrv-iraq \
    share/doc/zorvane-theatre-tools/LINUX-PLAYERS.txt share/doc/zorvane-theatre-tools/README.htm \
    share/doc/zorvane-theatre-tools/changelog.gz share/doc/zorvane-theatre-tools/copyright \
    share/man/man1/ccat.1.gz share/man/man1/quintrel.1.gz share/man/man1/theatre-preview.1.gz \
    share/man/man1/theatre-sample.1.gz share/man/man1/zrv-iraq.1.gz | LC_ALL=C sort
}
tree() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
if [ "$(tree "$top")" = "$(linux_files '')" ]; then
  pass "$(basename "$tgz"): $(tree "$top" | tr '\n' ' ')"
else
  fail "the .tar.gz holds: $(tree "$top" | tr '\n' ' ')"
fi
# The unpacked programs find their libraries relative to themselves, not in the build.
for p in zrv-iraq quintrel ccat theatre-sample theatre-preview; do
  if [ -x "$top/bin/$p" ] && "$top/bin/$p" --version >"$out/$p.version" 2>&1 &&
     ! ldd "$top/bin/$p" | grep -q "$source_dir/build/native/" &&
     ! ldd "$top/bin/$p" | grep -q 'not found'; then
    pass "$p from the package: $(head -1 "$out/$p.version")"
  else
    fail "$p from the package does not start on its own: $(cat "$out/$p.version" 2>/dev/null)"
  fi
done
# One version everywhere: each program's --version (the GNU form), the ZIP's
# and the tarball's names, and below the .deb's name and control.
linux_version=$(cpack_version native)
[ "$linux_version" = "$version" ] && pass "both builds package version $version" ||
  fail "the Linux packages say $linux_version, the ZIP $version"
[ "$(basename "$tgz")" = "zorvane-theatre-tools-$linux_version-linux-$(uname -m).tar.gz" ] &&
  pass "$(basename "$tgz") is named for version $linux_version" ||
  fail "the tarball is named $(basename "$tgz")"
for p in zrv-iraq quintrel ccat theatre-sample theatre-preview; do
  said=$(cat "$out/$p.version" 2>/dev/null)
  if [ "$said" = "$p (Zorvane theatre tools) $linux_version"$'\n'"Copyright (C) 2026 Zorvane. All rights reserved." ]; then
    pass "$p --version names version $linux_version"
  else
    fail "$p --version: $said"
  fi
done
# The manual pages as gzip -9n makes them: the header's flags name no file, its
# time is zero and its extra flags say "best compression"; inside, the page
# the build made.
for p in zrv-iraq quintrel ccat theatre-sample theatre-preview; do
  page=$top/share/man/man1/$p.1.gz
  header=$(head -c 10 "$page" 2>/dev/null | od -An -tx1 | tr -d ' \n')
  if [ "$header" = 1f8b0800000000000203 ] &&
     gzip -dc "$page" | cmp -s - "$source_dir/build/native/man/$p.1"; then
    pass "$p.1.gz is the page, compressed with gzip -9n"
  else
    fail "$p.1.gz: header $header, or not the page $source_dir/build/native/man/$p.1"
  fi
done
copyright=$top/share/doc/zorvane-theatre-tools/copyright
if head -1 "$copyright" 2>/dev/null | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
   grep -qx 'Upstream-Name: Zorvane theatre tools' "$copyright" &&
   grep -q 'All rights reserved' "$copyright"; then
  pass "the copyright file names Zorvane theatre tools and its licence"
else
  fail "the copyright file: $(head -3 "$copyright" 2>/dev/null | tr '\n' ' ')"
fi
guide=$top/share/doc/zorvane-theatre-tools/LINUX-PLAYERS.txt
if cmp -s "$guide" <(sed "s/@ZRV_VERSION_TEXT@/$linux_version/g" "$source_dir/docs/LINUX-PLAYERS.txt") &&
   grep -qx "Version $linux_version" "$guide"; then
  pass "LINUX-PLAYERS.txt is the players' guide for version $linux_version"
else
  fail "LINUX-PLAYERS.txt is not docs/LINUX-PLAYERS.txt for version $linux_version"
fi
for f in bin/zrv-iraq $private/libplatform.so.$so_version; do
  if [ -f "$top/$f" ] && ! readelf -S "$top/$f" | grep -q '\.symtab'; then
    pass "$f is stripped"
  else
    fail "$f carries its symbol table"
  fi
done
runpath=$(readelf -d "$top/bin/zrv-iraq" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../$private" ] && pass "zrv-iraq's RUNPATH is $runpath" ||
  fail "zrv-iraq's RUNPATH is '$runpath'"

deb=$(ls "$out/cpack-native"/*.deb 2>/dev/null | head -1)
version=$(cpack_version native)
if [ -z "$deb" ]; then
  fail "cpack made no .deb"
else
  [ "$(basename "$deb")" = "zorvane-theatre-tools_${version}_$(dpkg --print-architecture).deb" ] &&
    pass "$(basename "$deb") is named for the programs' version" ||
    fail "the .deb is named $(basename "$deb"), the programs say $version"
  held=$(dpkg-deb --fsys-tarfile "$deb" | tar t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort)
  [ "$held" = "$(linux_files usr/)" ] && pass "the .deb holds the same files in /usr" ||
    fail "the .deb holds: $(echo "$held" | tr '\n' ' ')"
  field() { dpkg-deb --field "$deb" "$1"; }
  if [ "$(field Package)" = zorvane-theatre-tools ] && [ "$(field Version)" = "$version" ] &&
     field Depends | grep -q 'libpng16-16' && field Depends | grep -q 'libstdc++6' &&
     ! field Depends | grep -q 'libplatform\|libskunkcmp'; then
    pass "the .deb's control: $(field Package) $(field Version), Depends: $(field Depends)"
  else
    fail "the .deb's control: $(dpkg-deb --info "$deb" | tr '\n' ' ')"
  fi
  # Debian's own checks of a package (tests/e2e/lintian.sh): no error or
  # warning at all.
  bash "$here/lintian.sh" "$deb" "$out/lintian.log" && pass "lintian finds nothing in $(basename "$deb")" ||
    fail "lintian: $(grep -v 'root privileges' "$out/lintian.log" | tr '\n' ' ')"
fi

[ "$failures" -eq 0 ]
