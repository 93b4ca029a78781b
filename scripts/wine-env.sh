# Sourced by scripts/tolvaren.sh and docs/screenshot.sh: the Wine prefix, the X
# display and the window frames, decided in one place for every way the program
# runs (run, test, bench, the README picture). Expects $build to be set.

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the build's prefix once, and brings an older one up to date.
prepare_prefix() {
  if [ ! -f "$WINEPREFIX/.tolvaren-ready" ]; then
    rm -rf "$WINEPREFIX"
    echo "Creating the Wine prefix in $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # A crash ends the process at once instead of waiting in the debugger.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d 'cmd /c exit' /f >/dev/null
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null
    wineserver -w
    touch "$WINEPREFIX/.tolvaren-ready"
  fi
  install_symbol_font
}

# Wine draws the caption buttons (minimise, maximise, close) with glyphs of its
# Marlett font. Debian's Wine does not load the fonts it ships in fonts-wine, so
# without a copy in the prefix's Fonts folder the buttons show the letters "0 1 r".
install_symbol_font() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  local source=/usr/share/wine/fonts/marlett.ttf
  if [ -f "$source" ] && [ -d "$fonts" ] && ! cmp -s "$source" "$fonts/marlett.ttf"; then
    cp "$source" "$fonts/marlett.ttf"
  fi
}

# Uses $DISPLAY, or starts an Xvfb of its own when there is none (or when
# TOLVAREN_OWN_DISPLAY=1, as the tests and benchmarks ask): its pid is then in
# $xvfb_pid and stop_started ends it.
xvfb_pid=""
start_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${TOLVAREN_OWN_DISPLAY:-0}" != 1 ]; then return; fi
  local n=$((90 + RANDOM % 100))
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

# TRUE when a window manager runs on $DISPLAY (it announces itself on the root window).
window_manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# With a window manager the windows get its frames; without one (a bare Xvfb) a
# managed window would have no title bar or border and could not be moved, resized
# or closed with the mouse, and every close would wait for an answer that never
# comes: Wine then draws the frames itself ("Managed"=N).
set_window_frames() {
  local key='HKCU\Software\Wine\X11 Driver'
  if window_manager_runs; then
    wine reg delete "$key" /v Managed /f >/dev/null 2>&1 </dev/null || true
  else
    wine reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null || true
  fi
}

# Keeps one Wine server with its services alive for the whole run. The services are
# started here with no terminal attached: a service that inherits CTest's output
# pipe would keep CTest waiting after the test has ended.
start_wine() {
  wineserver -p 2>/dev/null || true  # already running for this prefix is fine
  set_window_frames
}

# Ends the prefix's Wine server (and the processes it still runs) and the Xvfb
# that start_display started, if it did.
stop_started() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
