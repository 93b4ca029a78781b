#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix.
# WINEPREFIX must name the prefix that scripts/tolvaren.sh creates (<build>/wineprefix).
set -e
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set (scripts/tolvaren.sh sets it to <build>/wineprefix)" >&2
  exit 2
fi
export WINEPREFIX
exec wine "$@"
