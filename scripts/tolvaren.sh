#!/usr/bin/env bash
# Builds Tolvaren with MinGW-w64 and runs it, its tests or its benchmarks under Wine.
#   scripts/tolvaren.sh run [args...]   build and start the program
#   scripts/tolvaren.sh test            build and run every test
#   scripts/tolvaren.sh bench [name]    build and run the benchmarks (or one of them)
#   scripts/tolvaren.sh build           build only
# Installs the Debian packages it needs when they are missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOLVAREN_BUILD_DIR:-$here/build}
cmd=${1:-build}
[ $# -gt 0 ] && shift

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth cmake
          ninja-build googletest locales x11-apps imagemagick)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
  fi
}

configure_and_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" -j "$(nproc)"
}

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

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
}

xvfb_pid=""
start_display() {
  if [ -n "${DISPLAY:-}" ] && [ "${TOLVAREN_OWN_DISPLAY:-0}" != 1 ]; then return; fi
  local n=$((90 + RANDOM % 100))
  while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
}

# Keeps one Wine server with its services alive for the whole run. The services are
# started here with no terminal attached: a service that inherits CTest's output
# pipe would keep CTest waiting after the test has ended.
start_wine() {
  wineserver -p 2>/dev/null || true  # already running for this prefix is fine
  # Wine draws the window frames itself: without a window manager (Xvfb) a managed
  # window makes every close wait for an answer that never comes.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null || true
}

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}

case "$cmd" in
  build)
    install_packages
    configure_and_build
    ;;
  run)
    install_packages
    configure_and_build
    prepare_prefix
    start_display
    wine "$build/tolvaren.exe" "$@"
    ;;
  test)
    install_packages
    configure_and_build
    prepare_prefix
    trap cleanup EXIT
    TOLVAREN_OWN_DISPLAY=1 start_display
    start_wine
    (cd "$build" && ctest --output-on-failure -j "${TOLVAREN_TEST_JOBS:-4}" "$@")
    ;;
  bench)
    install_packages
    configure_and_build
    prepare_prefix
    trap cleanup EXIT
    TOLVAREN_OWN_DISPLAY=1 start_display
    start_wine
    for exe in "$build"/bench/bench_*.exe; do
      [ -e "$exe" ] || continue
      name=$(basename "$exe" .exe)
      if [ $# -gt 0 ] && [ "bench_$1" != "$name" ]; then continue; fi
      echo "== $name"
      wine "$exe"
    done
    ;;
  *)
    echo "usage: $0 run|test|bench|build" >&2
    exit 2
    ;;
esac
