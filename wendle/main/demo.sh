#!/usr/bin/env bash
# Demo: Wendle inside the private test network next to a simulated family-0 "SQ610" device and a
# simulated family-2 "MO_I" camera (root needed for the network namespaces). Nothing reaches the
# real network.
#   With a display (DISPLAY set): Wendle.exe opens on it through Wine's X11 driver; close it to end.
#   Without one (or with --headless): the scripted build of the tree's edition searches for a few
#   seconds, then the devices it found are listed and a picture of its window is left in
#   BUILD_DIR/screenshots.
# The programs it runs are built first when they are missing or older than their sources
# (scripts/demo-build), and the Wine prefix is made when it is missing (scripts/netns).
# Usage: wendle/main/demo.sh [--headless] [BUILD_DIR]   (BUILD_DIR: a mingw-w64 tree, default
#   $CAMTOOLS_BUILD/win64, else build/win64; another tree, such as the Chinese edition's, must have
#   been configured)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  echo "wendle demo: $1" >&2
  echo "usage: scripts/demo wendle [--headless]" >&2
  exit 2
}
headless=0
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) headless=1; shift ;;
    -*) usage "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage "unexpected argument $2"
build_arg=${1:-${CAMTOOLS_BUILD:-$here/build}/win64}
[ -z "${DISPLAY:-}" ] && headless=1
# The tree's edition, as configured (a tree that is not configured yet is made in English).
edition=$(sed -n 's/^WENDLE_EDITION:[A-Z]*=//p' "$build_arg/CMakeCache.txt" 2>/dev/null | tr 'A-Z' 'a-z' || true)
[ "$edition" = cn ] || edition=en
if [ "$headless" = 1 ]; then
  target=wendle_scripted_$edition
  program=tests/wendle/main/$target.exe
else
  target=Wendle
  program=wendle/main/Wendle.exe
fi
if [ -z "${NETNS_PC:-}" ]; then
  "$here/scripts/demo-build" "$build_arg" "$target" wendle_print_adapters || exit 1
fi
[ -d "$build_arg" ] || { echo "Build the Wendle programs first ($build_arg is missing)." >&2; exit 2; }
build=$(cd "$build_arg" && pwd)
exe=$build/$program
seed=$build/tests/wendle/net/wendle_print_adapters.exe
[ -f "$exe" ] || { echo "Build the Wendle programs first ($exe is missing)." >&2; exit 2; }
[ -f "$seed" ] || seed=""

if [ -z "${NETNS_PC:-}" ]; then
  echo "Making a private network: this computer is 10.77.0.1; two simulated devices join it."
  export CAMTOOLS_BUILD=$build
  wine_option=--wine-x11
  [ "$headless" = 1 ] && wine_option=--wine
  args=()
  [ "$headless" = 1 ] && args+=(--headless)
  exec "$here/scripts/netns" "$wine_option" --computer 10.77.0.1/24 --device sq=10.77.0.30/24 \
    --device cam=10.77.0.20/24 -- "$0" "${args[@]}" "$build"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

ip netns exec "$NETNS_sq" python3 "$here/simulators/sq610/sq610_device.py" --ip 10.77.0.30 --mac 00AABBCCDDEE \
  --name "Demo SQ610" --ready-file "$work/sq.ready" &
pids+=($!)
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMDEMO00001 \
  --alias "Demo camera" --sysver 4.2.0.1 --http-port 81 --apply-settings --ready-file "$work/cam.ready" &
pids+=($!)
for _ in $(seq 100); do [ -f "$work/sq.ready" ] && [ -f "$work/cam.ready" ] && break; sleep 0.1; done
echo "Started a simulated SQ610 device \"Demo SQ610\" at 10.77.0.30."
echo "Started a simulated camera \"Demo camera\" at 10.77.0.20 (web page on port 81)."

inpc() { ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" "$@"; }
# Wine lacks the registry keys of the adapter box; they are written for this network first.
[ -n "$seed" ] && inpc wine "$seed" --seed >/dev/null 2>&1 || true

if [ "$headless" = 0 ]; then
  echo "Starting Wendle on your display. Close its window to end the demo."
  inpc env DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" WINEDEBUG="${WENDLE_DEMO_WINEDEBUG:--all}" \
    wine "$exe" >/dev/null 2>&1 || true
  echo "Wendle is closed and the simulated devices are stopped."
  exit 0
fi

shots=$build/screenshots
mkdir -p "$shots"
echo "Starting Wendle without a display; it searches for five seconds."
inpc env NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_LOG="Z:$work/list.txt" \
  WENDLE_TEST_SCREENSHOT="Z:$work/window.bmp" WENDLE_TEST_SCREENSHOT_TICK=4 WENDLE_TEST_QUIT_TICK=5 \
  timeout 90 wine "$exe" >"$work/wendle.out" 2>&1 || true
picture=$shots/wendle_demo.png
if [ -s "$work/window.bmp" ] && convert "$work/window.bmp" "$picture"; then
  echo "The picture of Wendle's window is saved as $picture."
else
  picture=
fi
"$here/wendle/main/demo_found.sh" "$work/list.txt"
