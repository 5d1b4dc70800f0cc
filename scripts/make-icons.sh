#!/usr/bin/env bash
# Makes the programs' icons, converter/shell/win32/res/ZRV_Iraq.ico and
# swapper/win32/res/Quintrel.ico, with ImageMagick: 16, 32, 48 and 256
# pixels, as Explorer shows them from its lists to its largest view. The 16
# and 32 pixel images are drawn by hand, pixel by pixel (res/*-16.png,
# res/*-32.png); the 48 and 256 pixel ones are drawn here and the 48 scaled
# from the 256. The 256 pixel image goes in as PNG, as Windows Vista and
# later read it; the others as bitmaps, which every Windows reads.
#
#   bash scripts/make-icons.sh      (then commit the two .ico files)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The converter: a Z on the sky above the sand, with its shadow.
draw_ZRV_Iraq() {
  convert -size 256x256 xc:'#3A6EA5' -fill '#D9C38F' -draw 'rectangle 0,140 255,255' \
    -fill '#7C8082' -draw 'polygon 70,50 202,50 202,90 126,178 204,178 204,218 68,218 68,178 144,90 70,90' \
    -fill '#F4EFE2' -stroke '#1E2A38' -strokewidth 9 -draw 'polygon 60,40 192,40 192,80 116,168 194,168 194,208 58,208 58,168 134,80 60,80' \
    "$work/body.png"
  convert -size 256x256 xc:none -fill white -draw 'roundrectangle 6,6 249,249 34,34' "$work/mask.png"
  convert "$work/body.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite PNG32:"$1"
}

# The swapper: a double arrow across the sand and the sea, with its shadow.
draw_Quintrel() {
  convert -size 256x256 xc:'#2E5F8E' -fill '#C9A25E' -draw 'polygon 0,0 214,0 42,255 0,255' \
    -fill '#173150A0' -draw 'polygon 42,138 94,92 94,122 174,122 174,92 226,138 174,184 174,154 94,154 94,184' \
    -fill white -draw 'polygon 34,128 86,82 86,112 166,112 166,82 218,128 166,174 166,144 86,144 86,174' \
    "$work/body.png"
  convert -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 36,36' "$work/mask.png"
  convert "$work/body.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
    -fill none -stroke '#244568' -strokewidth 10 -draw 'roundrectangle 8,8 247,247 36,36' \
    PNG32:"$1"
}

# The icon's directory as bytes: one byte, and little-endian fields.
byte() { printf "\\$(printf '%03o' "$1")"; }
le16() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
field() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }  # field FILE OFFSET: a 32-bit value

make_icon() {  # make_icon FOLDER NAME
  local res=$1 name=$2
  "draw_$name" "$work/$name-256.png"
  convert "$work/$name-256.png" -filter Lanczos -resize 48x48 PNG32:"$work/$name-48.png"
  # ImageMagick writes the three bitmaps; the PNG joins them by hand, as
  # ImageMagick 6 writes a bitmap for 256 pixels too.
  convert "$res/$name-16.png" "$res/$name-32.png" "$work/$name-48.png" "$work/small.ico"
  convert "$work/$name-256.png" -strip -define png:compression-level=9 PNG32:"$work/large.png"
  local sides=(16 32 48 0) sizes=() offset=$((6 + 16 * 4)) i
  for i in 0 1 2; do sizes+=("$(field "$work/small.ico" $((6 + 16 * i + 8)))"); done
  sizes+=("$(stat -c %s "$work/large.png")")
  {
    le16 0; le16 1; le16 4  # an icon of four images
    for i in 0 1 2 3; do
      # Width and height (0 for 256), no palette, one plane of 32 bits.
      byte "${sides[i]}"; byte "${sides[i]}"; byte 0; byte 0; le16 1; le16 32
      le32 "${sizes[i]}"; le32 "$offset"
      offset=$((offset + sizes[i]))
    done
    tail -c +$((6 + 16 * 3 + 1)) "$work/small.ico"
    cat "$work/large.png"
  } >"$res/$name.ico"
}

make_icon converter/shell/win32/res ZRV_Iraq
make_icon swapper/win32/res Quintrel
