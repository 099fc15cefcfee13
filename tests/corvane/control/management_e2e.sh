#!/usr/bin/env bash
# Starts two simulated cameras with their management side on loopback (the second resets the
# connection in the middle of an upload) and runs the end-to-end host test under Wine against
# them. Usage: management_e2e.sh WINE_RUN TEST_EXE
set -u
run=$1 exe=$2
here=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

camera() {  # camera NAME [options...]
  local name=$1; shift
  mkdir -p "$work/$name"
  python3 "$here/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port 0 --alias Lobby --password pw \
    --mom-port 0 --mom-port-file "$work/$name.port" --mom-record "$work/$name.record" \
    --upgrade-dir "$work/$name" "$@" &
  pids+=($!)
}
camera main
camera resets --mom-reset-after-chunks 50
for _ in $(seq 200); do
  [ -f "$work/main.port" ] && [ -f "$work/resets.port" ] && break
  sleep 0.05
done
[ -f "$work/main.port" ] && [ -f "$work/resets.port" ] || { echo "simulated cameras did not start" >&2; exit 1; }

export CORVANE_SIM_PORT=$(cat "$work/main.port")
export CORVANE_SIM_RESET_PORT=$(cat "$work/resets.port")
export CORVANE_SIM_RECORD="$work/main.record"
export CORVANE_SIM_UPLOADS="$work/main"
"$run" "$exe"
