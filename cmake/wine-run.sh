#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix.
# WINEPREFIX defaults to <build>/wineprefix (set up by scripts/wine-prefix.sh).
set -e
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set" >&2
  exit 2
fi
export WINEPREFIX
exec wine "$@"
