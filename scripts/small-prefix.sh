#!/usr/bin/env bash
# Writes a small Wine prefix with both games' registry keys and empty game
# folders: enough for the converter to find both games.
set -euo pipefail
dir=${1:?usage: small-prefix.sh DIR}
mkdir -p "$dir/drive_c/Games/F18/ncape/plugin" "$dir/drive_c/Games/F18/ncape/objects" \
         "$dir/drive_c/Games/F18/data" "$dir/drive_c/JF15/iraq/objects" "$dir/dosdevices"
ln -sfn ../drive_c "$dir/dosdevices/c:"
cat > "$dir/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win32

[Software\\Jane's Combat Simulations\\F15] 1700000000
#time=1da0a0a0a0a0a0a
"WorldPath"="C:\\JF15\\iraq\\"

[Software\\Jane's Combat Simulations\\F18] 1700000000
#time=1da0a0a0a0a0a0a
"WorldPath"="C:\\Games\\F18\\ncape\\"
"WorldName"="ncape"
"terrain"="C:\\Games\\F18\\ncape\\"
"mission"="C:\\Games\\F18\\Mission\\"
REG
