#!/usr/bin/env bash
# Builds Tolvaren with MinGW-w64 and runs it, its tests or its benchmarks under Wine.
#   scripts/tolvaren.sh run [args...]   build and start the program
#   scripts/tolvaren.sh test            build and run every test
#   scripts/tolvaren.sh bench [name]    build and run the benchmarks (or one of them)
#   scripts/tolvaren.sh build [target]  build only (everything, or the targets named)
# TOLVAREN_BUILD_JOBS sets the compile jobs (default: every core), TOLVAREN_TEST_JOBS the
# test programs run at once (default 4).
# Installs the Debian packages it needs when they are missing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOLVAREN_BUILD_DIR:-$here/build}
cmd=${1:-build}
[ $# -gt 0 ] && shift

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 fonts-wine xvfb xauth
          x11-utils cmake ninja-build googletest locales x11-apps imagemagick fp-utils)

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

# Builds the targets given (everything when none): run builds only the program and
# its help file, test the test programs, bench the benchmarks.
configure_and_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j "${TOLVAREN_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}

. "$here/scripts/wine-env.sh"

case "$cmd" in
  build)
    install_packages
    configure_and_build "$@"
    ;;
  run)
    install_packages
    configure_and_build tolvaren
    prepare_prefix
    trap stop_started EXIT
    start_display
    if [ -n "$xvfb_pid" ]; then
      echo "No display was set: started Xvfb on $DISPLAY (see it with: import -display $DISPLAY -window root shot.png)."
      echo "It is stopped, with the Wine server, when the program exits."
    fi
    start_wine
    wine "$build/tolvaren.exe" "$@"
    ;;
  test)
    install_packages
    configure_and_build tolvaren_tests
    prepare_prefix
    trap stop_started EXIT
    TOLVAREN_OWN_DISPLAY=1 start_display
    start_wine
    (cd "$build" && ctest --output-on-failure -j "${TOLVAREN_TEST_JOBS:-4}" "$@")
    ;;
  bench)
    install_packages
    configure_and_build tolvaren_benchmarks
    prepare_prefix
    trap stop_started EXIT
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
