#!/bin/bash
# The wall seconds of one ZRV_Iraq.exe run under Wine, from the Install click
# to the closing message, on a Wine prefix made from the sample prefix given:
# the end-to-end test's timing mode. bench/pipeline.sh calls it.
#
#   tests/e2e/time-converter-under-wine.sh SAMPLE_PREFIX
exec bash "$(dirname "$0")/wine-e2e.sh" --time-converter "${1:?usage: $0 SAMPLE_PREFIX}"
