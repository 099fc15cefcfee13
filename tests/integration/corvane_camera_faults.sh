#!/usr/bin/env bash
# Corvane under Wine against a simulated camera that misbehaves, on loopback.
#   jumps: the camera's clock jumps back 20 s after every 100 pictures while audio runs and the
#          jitter buffer holds the frames; it sends 350 pictures in all (three jumps) while a
#          recording runs. ffprobe must count all 350 in the parts, and no part may start with
#          an empty stretch of timeline or hold only a few pictures.
#   flood: 60 s of notices and frames as fast as loopback carries them; the test measures the
#          process's memory and the end of the session (corvane_media_live_test).
set -euo pipefail
scenario=$1
exe=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${CORVANE_KEEP_WORK:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

pictures=350  # three jumps, none after the last picture
case $scenario in
  jumps)
    camera=(--timestamp-base 1000000 --timestamp-jump -2000 --jump-every 100 --video-limit $pictures --video-fps 25)
    filter='LiveMedia.ACameraWhoseClockJumpsLosesNoPictureOfTheRecording';;
  flood)
    camera=(--live-misbehave flood)
    filter='LiveMedia.SixtySecondsOfFloodStayWithinTheBoundsAndEndCleanly';;
  *) echo "unknown scenario $scenario" >&2; exit 2;;
esac

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/rec"
python3 "$here/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port 0 --live-port "$port" \
  --user admin --password secret --ready-file "$work/camera.ready" --video-size 320x240 \
  --live-record "$work/camera.record" "${camera[@]}" >"$work/camera.log" 2>&1 &
pids+=($!)
for _ in $(seq 1200); do [ -f "$work/camera.ready" ] && break; sleep 0.05; done
[ -f "$work/camera.ready" ] || { echo "FAILED: the camera did not start" >&2; cat "$work/camera.log" >&2; exit 1; }

export CORVANE_CAMERA_PORT=$port CORVANE_RECORD_DIR=$work/rec CORVANE_SCENARIO=$scenario CORVANE_VIDEO_LIMIT=$pictures
PULSE_SERVER=unix:/nonexistent/pulse WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv=" \
  "$here/cmake/wine-run" "$exe" --gtest_filter="$filter" || { echo "FAILED: $scenario under Wine" >&2; exit 1; }

if [ "$scenario" = jumps ]; then
  grep -q "^V $pictures\$" "$work/camera.record" || { echo "FAILED: the camera did not send $pictures pictures" >&2; exit 1; }
  python3 "$here/tests/integration/corvane_jumps_check.py" "$work/rec" "$pictures"
fi
echo "corvane_camera_faults $scenario: passed"
