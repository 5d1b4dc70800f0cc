#!/usr/bin/env bash
# The converter against the cost of moving its bytes, on the sample
# installation: one table of medians, floors, ratios and peak memory.
# Usage: bench/pipeline.sh [REPEATS] [CORES]   (CORES: a list such as 2,8)
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-5}
cores=${2:-2,8}
# Quiet builds that still show why one failed.
build() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "pipeline.sh: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}
build cmake --preset native
build cmake --build --preset native -j "$(nproc)" --target zrv-iraq bench_pipeline theatre-sample bench_objects
sample=build/bench/sample
# The sample stays as theatre-sample made it: the bench converts fresh copies.
if [ ! -f "$sample/prefix/system.reg" ] || [ -e "$sample/prefix/drive_c/Games/JF18/iraq" ]; then
  rm -rf "$sample"
  build/native/bin/theatre-sample "$sample/prefix" >/dev/null
fi
wine_args=()
if [ -x tests/e2e/time-converter-under-wine.sh ] && command -v wine >/dev/null && [ -d build/win32 ]; then
  # The Windows programs as the package holds them, and the dialog driver.
  build cmake --build --preset win32 -j "$(nproc)"
  build cmake --build --preset native -j "$(nproc)"
  # On the same cores as the bench's last native column.
  last=${cores##*,}
  if seconds=$(taskset -c "0-$((last - 1))" tests/e2e/time-converter-under-wine.sh "$sample/prefix" 2>/dev/null); then
    wine_args=(--wine-seconds "$seconds")
    # The same prefix, the Windows build's steps one by one, without the dialog.
    wine_steps=$(taskset -c "0-$((last - 1))" bench/wine-steps.sh "$sample/prefix" build/e2e-time/wine "$repeats" || true)
  fi
fi
build/native/bin/bench_pipeline --prefix "$sample/prefix" --work build/bench/work --bin build/native/bin \
  --repeats "$repeats" --cores "$cores" "${wine_args[@]}"
echo
echo "Step 8 on growing sources (must grow linearly):"
build/native/bin/bench_objects "$repeats" | grep -E '^Step 8' || true
if [ -n "${wine_steps:-}" ]; then
  echo
  echo "The Windows build's steps under Wine, in one process, each run on fresh games (medians, then each run):"
  echo "$wine_steps"
fi
