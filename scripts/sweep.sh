#!/usr/bin/env bash
# A kill, or one injected error, at every change that a run of the converter,
# the undo or the swapper makes (ZRV_CHANGE_FAULT, platform/changes.h), each
# followed by --status, the next run and the way back, checked against
# unkilled runs. One worker per core this script may run on: pin the whole
# sweep with taskset to give it fewer.
#
#   scripts/sweep.sh [--wide] [--bin DIR] [--logs DIR] [zrv_sweep options]
#
# The CI set: a kill at every change of a first conversion, of a
# re-conversion over the player's edits in every place at once, of an undo
# and of a swap; EIO at every change of a first conversion and of an undo.
# --wide adds EIO and ENOSPC at every change of all four, and each of the
# player's edits on its own (kill, EIO, ENOSPC). It prints each failing
# point's checks and last lines of output, then the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${ZRV_BIN_DIR:-$root/build/native/bin}
wide=0
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --wide) wide=1 ;;
    --bin) bin=$2; shift ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ ! -x "$bin/zrv_sweep" ]; then
  echo "sweep.sh: no $bin/zrv_sweep; build the native preset first" >&2
  exit 2
fi

if [ "$wide" = 1 ]; then
  set_=(first:kill,EIO,ENOSPC reconvert:kill,EIO,ENOSPC undo:kill,EIO,ENOSPC
        swap:kill,EIO,ENOSPC)
  for edit in ruin 3dg til landpal plugin mission; do
    set_+=("reconvert-$edit:kill,EIO,ENOSPC")
  done
else
  set_=(first:kill,EIO reconvert:kill undo:kill,EIO swap:kill)
fi
start=$(date +%s)
status=0
"$bin/zrv_sweep" --bin "$bin" "${args[@]}" "${set_[@]}" || status=$?
echo "sweep.sh: $(( $(date +%s) - start )) seconds in all, exit status $status"
exit $status
