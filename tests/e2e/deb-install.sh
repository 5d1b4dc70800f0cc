#!/bin/bash
# Checks the Debian package with lintian (no error or warning), installs it as
# a player does (apt install ./FILE.deb), runs the installed programs, removes
# the package and checks that none of its files stay behind. It changes the
# machine: run as root, as CI does.
#
#   bash tests/e2e/deb-install.sh [FILE.deb]   (default: made by cpack from build/native)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
package=zorvane-theatre-tools
failures=0
fail() { echo "deb-install: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "deb-install: ok: $*" >&2; }
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; }

if [ "$(id -u)" -ne 0 ]; then
  echo "deb-install: skipped: installing a package needs root" >&2
  exit 0
fi
if installed; then
  echo "deb-install: $package is installed on this machine already; remove it first" >&2
  exit 1
fi

deb=${1:-}
if [ -z "$deb" ]; then
  out=$source_dir/build/native/deb
  rm -rf "$out" && mkdir -p "$out"
  (cd "$source_dir/build/native" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) ||
    { cat "$out/cpack.log" >&2; exit 1; }
  deb=$(ls "$out"/*.deb | head -1)
fi
deb=$(realpath "$deb")

if bash "$here/lintian.sh" "$deb" "$(dirname "$deb")/lintian.log"; then
  pass "lintian finds no error or warning in $(basename "$deb")"
else
  fail "lintian: $(grep -v 'root privileges' "$(dirname "$deb")/lintian.log" | tr '\n' ' ')"
fi

# Other jobs on the machine may hold dpkg's lock for a while.
apt_() { DEBIAN_FRONTEND=noninteractive apt -o DPkg::Lock::Timeout=600 -y -q "$@" 2>&1; }
trap 'installed && apt_ purge "$package" >/dev/null' EXIT

if apt_ install "$deb" >"$(dirname "$deb")/apt-install.log" && installed; then
  pass "apt install $(basename "$deb")"
else
  cat "$(dirname "$deb")/apt-install.log" >&2
  fail "apt install $(basename "$deb")"
  exit 1
fi
files=$(dpkg -L "$package")
version=$(dpkg-query -W -f='${Version}' "$package")
for p in zrv-iraq quintrel ccat theatre-sample theatre-preview; do
  said=$("/usr/bin/$p" --version 2>&1 | head -1)
  [ "$said" = "$p (Zorvane theatre tools) $version" ] && pass "/usr/bin/$p --version: $said" ||
    fail "/usr/bin/$p --version: $said"
done
[ "$(man -w zrv-iraq 2>/dev/null)" = /usr/share/man/man1/zrv-iraq.1.gz ] &&
  pass "man finds zrv-iraq(1)" || fail "man does not find zrv-iraq(1)"
# Rendered from the .gz: its footer names the version, its text the options.
shown=$(LC_ALL=C MANWIDTH=80 man zrv-iraq 2>/dev/null | sed 's/.\x08//g')
echo "$shown" | grep -q "zorvane-theatre-tools $version" && echo "$shown" | grep -q -- '--find-prefixes' &&
  pass "man zrv-iraq shows the compressed page" || fail "man zrv-iraq shows: $(echo "$shown" | head -3)"
[ -f /usr/share/doc/$package/copyright ] && pass "/usr/share/doc/$package/copyright is installed" ||
  fail "no /usr/share/doc/$package/copyright"
# The players' guide to the Linux programs, not the developers' README.
if grep -qx "Version $version" /usr/share/doc/$package/LINUX-PLAYERS.txt 2>/dev/null &&
   [ ! -e /usr/share/doc/$package/README.md ]; then
  pass "/usr/share/doc/$package/LINUX-PLAYERS.txt is the guide for version $version"
else
  fail "/usr/share/doc/$package: $(ls /usr/share/doc/$package 2>/dev/null | tr '\n' ' ')"
fi

# The players' page that the About text names, with every message, and the
# changelog of this version.
doc=/usr/share/doc/$package
if grep -q "version $version</h1>" $doc/README.htm 2>/dev/null && ! grep -q '@[A-Z_]*@' $doc/README.htm &&
   grep -q '<code>Please run the Quintrel to complete the update</code>' $doc/README.htm &&
   /usr/bin/zrv-iraq --about | grep -q 'README.htm'; then
  pass "$doc/README.htm is the page that zrv-iraq --about names"
else
  fail "$doc/README.htm is missing or not the page for version $version"
fi
said=$(dpkg-parsechangelog -l $doc/changelog.gz -S Version 2>&1)
[ "$said" = "$version" ] && pass "$doc/changelog.gz begins with version $version" ||
  fail "$doc/changelog.gz names version '$said', the package $version"
# Each program's messages in its manual page, made from README.htm's list.
for p in zrv-iraq quintrel; do
  LC_ALL=C MANWIDTH=80 man $p 2>/dev/null | grep -q '^DIAGNOSTICS' &&
    pass "man $p has DIAGNOSTICS" || fail "man $p has no DIAGNOSTICS"
done

if apt_ purge "$package" >"$(dirname "$deb")/apt-purge.log" && ! installed; then
  pass "apt purge $package"
else
  cat "$(dirname "$deb")/apt-purge.log" >&2
  fail "apt purge $package"
fi
left=$(echo "$files" | while read -r f; do
  [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"
done)
[ -e /usr/lib/zorvane-theatre-tools ] && left="$left /usr/lib/zorvane-theatre-tools"
[ -e /usr/share/doc/$package ] && left="$left /usr/share/doc/$package"
[ -z "$left" ] && pass "nothing of the package is left" || fail "left behind: $left"

[ "$failures" -eq 0 ]
