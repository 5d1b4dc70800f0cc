#!/usr/bin/env bash
# Builds the fuzz preset, writes the seed corpora and runs every target for
# SECONDS each (default 30). Crashes land in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzzers
bin=build/fuzz/bin
corpus=build/fuzz/corpus
mkdir -p "$corpus" build/fuzz/crashes
"$bin/fuzz_seeds" "$corpus"
status=0
for target in "$bin"/fuzz_*; do
  name=$(basename "$target")
  [ "$name" = fuzz_seeds ] && continue
  mkdir -p "$corpus/$name"
  echo "== $name for ${seconds}s" >&2
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build/fuzz/crashes/$name-" "$corpus/$name" 2>"build/fuzz/$name.log"; then
    echo "$name: FAILED (see build/fuzz/$name.log)" >&2
    tail -n 30 "build/fuzz/$name.log" >&2
    status=1
  else
    grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "build/fuzz/$name.log" | tail -n 1 >&2 || true
  fi
done
exit $status
