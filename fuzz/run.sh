#!/usr/bin/env bash
# Builds the fuzz preset, writes the seed corpora and runs every target for
# SECONDS each (default 30). Crashes land in build/fuzz/crashes/.
# Usage: fuzz/run.sh [SECONDS [SEED]]; a run is repeated by giving the seed it
# printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
[ "$seed" -gt 0 ] 2>/dev/null || seed=1  # libFuzzer takes 0 as "choose one"
echo "== fuzz seed $seed (again: fuzz/run.sh $seconds $seed)" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzzers
bin=build/fuzz/bin
corpus=build/fuzz/corpus
mkdir -p "$corpus" build/fuzz/crashes
"$bin/fuzz_seeds" "$corpus"
# One target a core at a time, each with its own log; the reports follow in
# the targets' order once all have run.
fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$corpus/$name"
  local status=0
  "$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/crashes/$name-" "$corpus/$name" 2>"build/fuzz/$name.log" ||
    status=$?
  echo "$status" >"build/fuzz/$name.status"
}
targets=()
for target in "$bin"/fuzz_*; do
  [ "$(basename "$target")" = fuzz_seeds ] || targets+=("$target")
done
echo "== ${#targets[@]} targets for ${seconds}s each, $(nproc) at a time" >&2
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "build/fuzz/$name.status" 2>/dev/null)" != 0 ]; then
    echo "$name: FAILED (see build/fuzz/$name.log)" >&2
    tail -n 30 "build/fuzz/$name.log" >&2
    status=1
  else
    echo "$name: $(grep -E '^(#[0-9]+ +DONE|Done [0-9]+ runs)' "build/fuzz/$name.log" | tail -n 1)" >&2
  fi
done
exit $status
