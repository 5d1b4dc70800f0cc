#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages. Run as
# root (or with sudo available); does nothing when everything is there.
set -euo pipefail

packages=(cmake ninja-build g++ gcc clang clang-format libclang-rt-14-dev libgtest-dev googletest
          libbenchmark-dev zlib1g-dev libpng-dev mingw-w64 libz-mingw-w64-dev
          wine wine32:i386 wine64 xvfb xauth xdotool imagemagick time libxml2-utils strace
          dpkg-dev groff-base man-db)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
