#!/usr/bin/env bash
# Demo: Wendle inside the private test network next to a simulated family-0 "SQ610" device and a
# simulated family-2 "MO_I" camera (root needed for the network namespaces).
#   With a display (DISPLAY set): the window opens on it; close it to end the demo.
#   Without one (or with --headless): the scripted run of tests/integration/wendle_main_window.sh,
#   which leaves the window as BUILD_DIR/screenshots/wendle_main_window.png.
# Usage: wendle/main/demo.sh [--headless] [BUILD_DIR]   (BUILD_DIR: a mingw-w64 tree, default build/win64)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
headless=0
if [ "${1:-}" = "--headless" ]; then headless=1; shift; fi
build=$(cd "${1:-$here/build/win64}" && pwd)
exe=$build/wendle/main/Wendle.exe
seed=$build/tests/wendle/net/wendle_print_adapters.exe
[ -f "$exe" ] || { echo "demo: build the Wendle target first ($exe)" >&2; exit 2; }
[ -f "$seed" ] || seed=""

if [ "$headless" = 1 ] || [ -z "${DISPLAY:-}" ]; then
  exec "$here/tests/integration/wendle_main_window.sh" "$exe" "$build/screenshots" $seed
fi

if [ -z "${NETNS_PC:-}" ]; then
  # The private network's Wine prefix is headless; for the demo its graphics driver is X11 from the
  # start of its wineserver (the desktop process keeps the driver it started with), then null again.
  export CAMTOOLS_BUILD=$build
  prefix=$build/wineprefix-netns
  [ -f "$prefix/.camtools-ready" ] || "$here/scripts/netns" --wine -- true
  graphics() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    sed -i "s/^\"Graphics\"=\"[a-z0-9,]*\"$/\"Graphics\"=\"$1\"/" "$prefix/user.reg"
  }
  graphics x11
  trap 'graphics null' EXIT
  "$here/scripts/netns" --wine --computer 10.77.0.1/24 --device sq=10.77.0.30/24 --device cam=10.77.0.20/24 \
    -- "$0" "$build"
  exit $?
fi

inpc() { ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" "$@"; }
ip netns exec "$NETNS_sq" python3 "$here/simulators/sq610/sq610_device.py" --ip 10.77.0.30 --mac 00AABBCCDDEE \
  --name "Demo SQ610" &
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMDEMO00001 \
  --alias "Demo camera" --sysver 4.2.0.1 --http-port 81 --apply-settings &
[ -n "$seed" ] && inpc wine "$seed" --seed >/dev/null 2>&1
inpc env NETNS_SUBNETS="$NETNS_SUBNETS" WINEDEBUG="${WENDLE_DEMO_WINEDEBUG:--all}" wine "$exe"
