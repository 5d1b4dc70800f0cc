#!/usr/bin/env bash
# The Windows converter's steps one by one under Wine: bench_steps_win32.exe
# converts a fresh copy of the sample's games in a Wine prefix made by
# tests/e2e/time-converter-under-wine.sh, REPEATS times; the medians, each
# with the runs' figures. bench/pipeline.sh calls it after the Wine timing.
# Usage: bench/wine-steps.sh SAMPLE_PREFIX WINEPREFIX [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/.."
sample=${1:?usage: $0 SAMPLE_PREFIX WINEPREFIX [REPEATS]}
# Wine wants the prefix as an absolute path.
export WINEPREFIX=$(cd "${2:?usage: $0 SAMPLE_PREFIX WINEPREFIX [REPEATS]}" && pwd)
repeats=${3:-5}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
program=build/win32/bin/bench_steps_win32.exe
[ -f "$program" ] || { echo "wine-steps.sh: build the win32 preset first" >&2; exit 1; }
for _ in $(seq "$repeats"); do
  rm -rf "$WINEPREFIX/drive_c/Games"
  cp -a "$sample/drive_c/Games" "$WINEPREFIX/drive_c/Games"
  sync  # the copy's writeback not in the steps' time
  wine "$program" </dev/null 2>/dev/null
done | awk '
  { sub(/\r$/, ""); name = $0; sub(/ +[0-9.]+ ms$/, "", name); ms = $(NF - 1)
    if (!(name in n)) order[++count] = name
    runs[name, ++n[name]] = ms }
  END {
    for (i = 1; i <= count; ++i) {
      name = order[i]; k = n[name]; list = ""
      for (j = 1; j <= k; ++j) { v[j] = runs[name, j]; list = list " " v[j] }
      for (a = 1; a <= k; ++a) for (b = a + 1; b <= k; ++b) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
      median = k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
      printf "%-32s %7.1f ms  (%s )\n", name, median, list
    }
  }'
