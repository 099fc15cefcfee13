#!/usr/bin/env bash
# Wendle's main window under Wine against the simulated peers on loopback: the DDNS server, the
# camera's upgrade page and the flash device. The test program finds them through environment
# variables; nothing leaves 127.0.0.1.
# Usage: peers_loopback.sh <source dir> <wine-run> <wendle_main_peer_tests.exe> [gtest arguments]
set -euo pipefail
src=$1 wine_run=$2 exe=$3
shift 3
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/uploads"

python3 "$src/simulators/ddns/ddns_server.py" --port 0 --port-file "$work/ddns.port" --record "$work/ddns.rec" \
  --account on1:x:online --account 'off&1:p w:offline' --account off2:right:offline \
  --state-answer gone=0IDS_SERVER_OFFLINE --state-answer odd=0XYZ --state-answer two=2 \
  --state-answer weird=0IDS_SERVER_OFFLINE --login-answer weird=0huh --silent-id quiet &
pids+=($!)
python3 "$src/simulators/camera/upgrade_page.py" --port 0 --port-file "$work/web.port" --record-dir "$work/uploads" \
  --user root --password 'p&w 1' --answers 302,401,500,silent,200 &
pids+=($!)
python3 "$src/simulators/flash/flash_device.py" --port 0 --http-port 0 --ready-file "$work/flash.ports" \
  --mac 00AABB0000F1 --user root --password s3cret --drop-ack 1 --record "$work/flash.json" \
  --image "$work/flash.img" --probe-log "$work/probe.log" &
pids+=($!)
for _ in $(seq 150); do
  [ -s "$work/ddns.port" ] && [ -s "$work/web.port" ] && [ -s "$work/flash.ports" ] && break
  sleep 0.1
done
read -r flash_udp flash_http <"$work/flash.ports"

export WENDLE_SIM_DIR="$work" WENDLE_SIM_DDNS_PORT=$(cat "$work/ddns.port") WENDLE_SIM_WEB_PORT=$(cat "$work/web.port")
export WENDLE_SIM_FLASH_UDP=$flash_udp WENDLE_SIM_FLASH_HTTP=$flash_http
export WINEDEBUG=-all
"$wine_run" "$exe" "$@"
