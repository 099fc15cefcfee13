#!/usr/bin/env bash
# Corvane's media thread under Wine against a simulated camera on loopback (640x480 pictures at 25
# a second, a 440 Hz tone): the window shows the camera's picture, and the recordings made from
# the camera's stream are then read by independent readers (corvane_recording_check.py: ffprobe,
# ffmpeg and djpeg): the parts' names, the video's frame count, rate and size, the audio's format
# and length, and the time stamp burnt into the stamped recording.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${CORVANE_KEEP_WORK:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/frames" "$work/rec" "$work/upgrades"
# Camera and control agree on the local time zone, so that the stamp can be read back.
export TZ=UTC
python3 "$here/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port 0 --live-port "$port" \
  --user admin --password secret --ready-file "$work/camera.ready" --frames-dir "$work/frames" \
  --video-size 640x480 --video-fps 25 --tone-hz 440 --timestamp-base 1000 \
  --mom-port 0 --mom-port-file "$work/mom.port" --upgrade-dir "$work/upgrades" >"$work/camera.log" 2>&1 &
pids+=($!)
for _ in $(seq 1200); do [ -f "$work/camera.ready" ] && [ -s "$work/mom.port" ] && break; sleep 0.05; done
[ -f "$work/camera.ready" ] && [ -s "$work/mom.port" ] ||
  { echo "FAILED: the camera did not start" >&2; cat "$work/camera.log" >&2; exit 1; }

export CORVANE_CAMERA_PORT=$port CORVANE_MOM_PORT=$(cat "$work/mom.port") CORVANE_FRAMES_DIR=$work/frames CORVANE_RECORD_DIR=$work/rec
began=$(date +%s)
# No sound devices are needed: camera audio reaches the media thread whether it is heard or not.
PULSE_SERVER=unix:/nonexistent/pulse WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv=" \
  "$here/cmake/wine-run" "$exe" || { echo "FAILED: the media tests under Wine" >&2; exit 1; }
ended=$(date +%s)
python3 "$here/tests/integration/corvane_recording_check.py" "$work/rec" "$work/frames" "$began" "$ended"
echo "corvane_media: passed"
