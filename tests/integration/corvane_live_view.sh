#!/usr/bin/env bash
# Corvane's live view under Wine, in the test container, against simulated cameras on loopback:
# the login outcomes (a camera that accepts, refuses the account, is too new, resets, keeps
# silent, or stalls, and a port nobody listens on), a data link that announces an oversized frame,
# the camera's own notices (image values, alarms, other devices; an alarm behind a burst of them,
# with its alarm recording), video frames at the media
# thread, commands at the camera, camera audio played and talk-back captured through
# PulseAudio's null sink, then the same control on a computer without sound devices. Afterwards
# the sound that reached the sink must hold the camera's tone, and the talk-back frames the camera
# recorded must decode to the tone the test played into the capture device.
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

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Sound: a private PulseAudio with a null sink whose monitor is the capture device.
mkdir -p "$work/home" "$work/run" "$work/pulse" "$work/frames"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run PULSE_SERVER=unix:$work/pulse/native
pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  -L "module-null-sink sink_name=nullsink rate=8000 channels=1 format=s16le" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink nullsink
pactl set-default-source nullsink.monitor
parec -d nullsink.monitor --rate=8000 --channels=1 --format=s16le >"$work/played.raw" &
parec_pid=$!
pids+=($parec_pid)

# The cameras, each on its own loopback port.
camera() {  # camera NAME [options...]: starts a camera and exports CORVANE_<NAME>_PORT
  local name=$1 port
  shift
  port=$(free_port)
  python3 "$here/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port 0 --live-port "$port" \
    --user admin --password secret --ready-file "$work/$name.ready" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  export "CORVANE_${name}_PORT=$port"
}
camera CAMERA --frames-dir "$work/frames" --live-record "$work/camera.record" --tone-hz 440 --timestamp-base 0
camera NEWER --live-version 0x01000001
camera RESET --live-misbehave reset
camera SILENT --live-misbehave silent
camera STALL --live-misbehave stall
camera OVERSIZE --live-misbehave oversize-data
camera NOTICES --notices image:1:200,image:5:1,image:9:77,alarm:1,alarm:0,alarm:7,others
# Forty image-value changes, then an alarm's start and end, in one write after the video start.
camera ALARM --notices-after video-start \
  --notices "$(for i in $(seq 40); do printf 'image:%d:%d,' $((1 + i % 4)) "$i"; done)alarm:1,alarm:0"
mkdir -p "$work/alarm"
export CORVANE_REFUSED_PORT=$(free_port)
for name in CAMERA NEWER RESET SILENT STALL OVERSIZE NOTICES ALARM; do
  for _ in $(seq 200); do [ -f "$work/$name.ready" ] && break; sleep 0.05; done
  [ -f "$work/$name.ready" ] || { echo "FAILED: camera $name did not start" >&2; cat "$work/$name.log" >&2; exit 1; }
done
export CORVANE_WORK_DIR=$work CORVANE_FRAMES_DIR=$work/frames CORVANE_CAMERA_RECORD=$work/camera.record

status=0
echo "== with sound devices"
CORVANE_EXPECT_SOUND=1 "$here/cmake/wine-run" "$exe" || status=1
kill "$parec_pid" 2>/dev/null || true
echo "== without sound devices"
CORVANE_EXPECT_SOUND=0 PULSE_SERVER=unix:/nonexistent/pulse WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv=" \
  "$here/cmake/wine-run" "$exe" --gtest_filter='LiveView.Without*' || status=1
[ $status -eq 0 ] || { echo "FAILED: the live-view tests under Wine" >&2; exit 1; }

python3 "$here/tests/integration/corvane_sound_check.py" "$here/simulators/camera" "$work/played.raw" \
  "$work/camera.record"
echo "corvane_live_view: passed"
