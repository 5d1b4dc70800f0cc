#!/bin/bash
# Debian's checks of the Debian package: fails on any error or warning that
# lintian reports, and where lintian is missing (scripts/setup.sh installs it).
# What lintian said goes to LOG, else to standard error.
#
#   bash tests/e2e/lintian.sh FILE.deb [LOG]
set -u
deb=$1
log=${2:-}
[ -n "$log" ] || { log=$(mktemp); trap 'cat "$log" >&2; rm -f "$log"' EXIT; }
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed: the package cannot be checked" >"$log"
  exit 1
fi
# A run as root is told that it should not be; that is not a finding.
lintian --fail-on error,warning "$deb" >"$log" 2>&1 && ! grep -q '^[EW]: ' "$log"
