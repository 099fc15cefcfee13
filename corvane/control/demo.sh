#!/usr/bin/env bash
# Demo: the Corvane control in a small host window under Wine, showing the video of a simulated
# camera on this computer's loopback address (nothing reaches the network, so no root is needed).
#   With a display (DISPLAY set): the window opens on it through Wine's X11 driver for SECONDS
#   (default 20) or until it is closed.
#   Without one (or with --headless): the host runs for SECONDS (default 5) and leaves a picture of
#   its window in BUILD_DIR/screenshots.
# The host (tests/corvane/control/demo/DemoHost.cpp) prints every event of the control. It is built
# first when it is missing or older than its sources (scripts/demo-build), and the Wine prefix is
# made when it is missing (scripts/wineprefix).
# Usage: corvane/control/demo.sh [--headless] [--seconds SECONDS] [BUILD_DIR]
#   (BUILD_DIR: the folder holding the win64 tree, default $CAMTOOLS_BUILD, else build)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  [ -n "${1:-}" ] && echo "corvane demo: $1" >&2
  echo "usage: scripts/demo corvane [--headless] [--seconds N] (N: whole seconds, 1 to 86400)" >&2
  exit 2
}
headless=0
seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --headless) headless=1; shift ;;
    --seconds)
      [ $# -ge 2 ] || usage "--seconds needs a number of seconds"
      # Digits only (no sign), at most five of them, so that the arithmetic below cannot overflow.
      [[ "$2" =~ ^[0-9]{1,5}$ ]] && [ "$((10#$2))" -ge 1 ] && [ "$((10#$2))" -le 86400 ] ||
        usage "--seconds takes a whole number of seconds from 1 to 86400, not '$2'"
      seconds=$((10#$2)); shift 2 ;;
    -*) usage "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage "unexpected argument $2"
build_arg=${1:-${CAMTOOLS_BUILD:-$here/build}}
"$here/scripts/demo-build" "$build_arg/win64" corvane_demo_host || exit 1
[ -d "$build_arg" ] || { echo "Build the Corvane programs first ($build_arg is missing)." >&2; exit 2; }
build=$(cd "$build_arg" && pwd)
[ -z "${DISPLAY:-}" ] && headless=1
[ -z "$seconds" ] && { [ "$headless" = 1 ] && seconds=5 || seconds=20; }
exe=$build/win64/tests/corvane/control/corvane_demo_host.exe
[ -f "$exe" ] || { echo "Build the Corvane programs first ($exe is missing)." >&2; exit 2; }

# The tests' headless prefix; for the display a copy of it that draws through X11.
prefix=$build/wineprefix
"$here/scripts/wineprefix" "$prefix" >/dev/null
if [ "$headless" = 0 ]; then
  # A copy made from an older prefix (its marker differs) is made again, with the newer fonts.
  if ! cmp -s "$prefix/.camtools-ready" "$prefix-x11/.camtools-ready"; then
    rm -rf "$prefix-x11"
    cp -a "$prefix" "$prefix-x11"
    sed -i 's/^"Graphics"="[a-z0-9,]*"$/"Graphics"="x11"/' "$prefix-x11/user.reg"
  fi
  prefix=$prefix-x11
fi
export WINEPREFIX=$prefix WINEDEBUG=-all
# Video only: no sound devices are opened.
export PULSE_SERVER=unix:/nonexistent/pulse WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv="

work=$(mktemp -d)
camera=""
cleanup() {
  [ -n "$camera" ] && kill "$camera" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The camera on a free loopback port; its search side only answers those who ask it.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port 0 --live-port "$port" \
  --alias "Demo camera" --user admin --password secret --ready-file "$work/ready" --video-size 640x480 \
  >"$work/camera.log" 2>&1 &
camera=$!
for _ in $(seq 1200); do [ -f "$work/ready" ] && break; sleep 0.05; done
[ -f "$work/ready" ] || { echo "The simulated camera did not start:" >&2; cat "$work/camera.log" >&2; exit 1; }
echo "Started a simulated camera at 127.0.0.1 port $port, sending 640x480 video (account admin / secret)."

args=(--port "$port" --user admin --seconds "$seconds")
if [ "$headless" = 0 ]; then
  echo "Starting the Corvane demo host on your display for $seconds seconds. Close its window to end sooner."
else
  echo "Starting the Corvane demo host without a display for $seconds seconds."
  args+=(--screenshot "Z:${work//\//\\}\\window.bmp")
fi
CORVANE_DEMO_PASSWORD=secret timeout $((seconds + 60)) wine "$exe" "${args[@]}" 2>/dev/null | tr -d '\r' |
  tee "$work/host.out" | grep -v '^RESULT ' || true
echo "The demo host has ended and the simulated camera is stopped."

result=$(grep '^RESULT ' "$work/host.out" || true)
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$result"; }
frames=$(field frames)
photo=$(field photo)
shots=$build/screenshots
mkdir -p "$shots"
said=()
if [ -n "$photo" ] && photo_file=$(winepath -u "$photo" 2>/dev/null) && [ -f "$photo_file" ]; then
  mv "$photo_file" "$shots/corvane_photo.jpg"
  said+=("its snapshot (Photo2) is saved as $shots/corvane_photo.jpg")
fi
if [ -s "$work/window.bmp" ] && convert "$work/window.bmp" "$shots/corvane_demo.png"; then
  said+=("the picture of its window is saved as $shots/corvane_demo.png")
fi
if [ -n "$frames" ] && [ "$frames" -gt 0 ]; then
  sentence="The Corvane control connected to the camera and showed $frames frames of its video"
  [ ${#said[@]} -gt 0 ] && sentence+="; $(printf '%s and ' "${said[@]}")"
  echo "${sentence% and }."
else
  echo "The Corvane control showed no video from the camera (see the events above)."
  exit 1
fi
