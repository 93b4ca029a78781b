#!/usr/bin/env bash
# Takes the README's picture of the main window: docs/main-window.png.
#   docs/screenshot.sh [registry path]     (default: HKCU\Software\TolvarenDemo)
# Builds the program, runs it under Wine on a display of its own with a few demo
# keys and values, waits until the picture stops changing, crops the window and
# closes the program. The demo keys and the program's settings in the prefix are
# put back as they were. Uses the build folder of scripts/tolvaren.sh
# (TOLVAREN_BUILD_DIR, default build/).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOLVAREN_BUILD_DIR:-$here/build}
start_path=${1:-'HKCU\Software\TolvarenDemo'}
out=$here/docs/main-window.png

# The window's place and size, given to the program through its saved layout.
win_x=0 win_y=0 win_w=1024 win_h=720

"$here/scripts/tolvaren.sh" build tolvaren >/dev/null

# The prefix, the display and the window frames as scripts/tolvaren.sh has them.
. "$here/scripts/wine-env.sh"
prepare_prefix

work=$(mktemp -d)
app_pid="" settings_saved=0
demo='HKCU\Software\TolvarenDemo'
settings='HKCU\Software\Karsel\Tolvaren'

reg() { wine reg "$@" >/dev/null 2>&1 </dev/null; }

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" >/dev/null 2>&1 || true
  reg delete "$demo" /f || true
  reg delete "$settings" /f || true
  [ "$settings_saved" = 1 ] && reg import "$(winepath -w "$work/settings.reg")" || true
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, with no window manager: Wine draws the window frame itself.
TOLVAREN_OWN_DISPLAY=1 start_display
start_wine

# The program's own settings: kept aside, then a known window place.
if reg export "$settings" "$(winepath -w "$work/settings.reg")" /y; then settings_saved=1; fi
reg delete "$settings" /f || true
for entry in "SaveWindowLayoutOnExit 1" "x $win_x" "y $win_y" "cx $win_w" "cy $win_h"; do
  set -- $entry
  reg add "$settings\\MainWindow" /v "$1" /t REG_DWORD /d "$2" /f
done

# Something to look at: keys, and values of the common types.
for key in Colors Fonts 'Recent Files' 'Window Layout'; do reg add "$demo\\$key" /f; done
reg add "$demo" /ve /t REG_SZ /d 'Demo keys for the screenshot' /f
reg add "$demo" /v Title /t REG_SZ /d 'Tolvaren registry editor' /f
reg add "$demo" /v InstallDir /t REG_EXPAND_SZ /d '%ProgramFiles%\Tolvaren' /f
reg add "$demo" /v Languages /t REG_MULTI_SZ /d 'English\0French' /f
reg add "$demo" /v StartCount /t REG_DWORD /d 42 /f
reg add "$demo" /v LastRun /t REG_QWORD /d 133500000000000000 /f
reg add "$demo" /v Signature /t REG_BINARY /d 546F6C766172656E /f

wine "$build/tolvaren.exe" "$start_path" >/dev/null 2>&1 </dev/null &
app_pid=$!

# Idle: the screen has not changed for a second (at most about 30 s).
previous="" stable=0
for _ in $(seq 60); do
  sleep 0.5
  sum=$(import -window root rgb:- | md5sum | cut -d' ' -f1)
  if [ "$sum" = "$previous" ]; then stable=$((stable + 1)); else stable=0; fi
  previous=$sum
  [ "$stable" -ge 2 ] && break
done

# import, not xwd -root: xwd draws windows with a colour map of their own (Wine's
# menus and dialogs) as black.
import -window root -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage "$out"
echo "Wrote $out"

# Closes the program as a user would: its window gets WM_CLOSE.
wine taskkill /im tolvaren.exe >/dev/null 2>&1 </dev/null || true
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null || app_pid=""
