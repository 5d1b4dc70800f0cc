#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages. Run as
# root (or with sudo available); does nothing when everything is there.
set -euo pipefail

packages=(cmake ninja-build g++ gcc clang clang-format libclang-rt-14-dev libgtest-dev googletest
          libbenchmark-dev zlib1g-dev libpng-dev mingw-w64 libz-mingw-w64-dev
          wine wine32:i386 wine64 xvfb xauth xdotool imagemagick time libxml2-utils strace
          dpkg-dev groff-base man-db locales lintian bash-completion)

# Wine names host files in the charset of the process's locale: the end-to-end
# run's Cyrillic installation needs a Russian UTF-8 locale to exist.
make_locales() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf8' && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
make_locales
