#!/usr/bin/env bash
# The family probe under Wine against the simulated SQ610 device and MO_I camera on loopback
# (searches redirected from the broadcast address to 127.0.0.1, so nothing leaves the machine).
# Usage: probe_loopback.sh <source dir> <wine-run> <wendle_family_probe.exe>
set -euo pipefail
src=$1 wine_run=$2 probe=$3
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

python3 "$src/simulators/sq610/sq610_device.py" --bind 127.0.0.1 --port 0 --ready-file "$work/sq.port" \
  --mac 0011223344AA --name "Probe SQ" --ip 10.77.0.30 --http-port 8080 &
pids+=($!)
moi_port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$src/simulators/camera/moi_camera.py" --bind 127.0.0.1 --port "$moi_port" --ready-file "$work/moi.ready" \
  --id CAMPROBE0001 --alias "Probe cam" --ip 10.77.0.20 --sysver 4.2.0.1 --appver 1.0.0.5 --http-port 81 &
pids+=($!)
for _ in $(seq 150); do [ -s "$work/sq.port" ] && [ -e "$work/moi.ready" ] && break; sleep 0.1; done
sq_port=$(cat "$work/sq.port")

"$wine_run" "$probe" --seconds 2 --target 127.0.0.1 --port "0=$sq_port" --port "2=$moi_port" > "$work/out.txt"
cat "$work/out.txt"
grep -q '^family=0 mac=0011223344AA name=Probe SQ ip=10.77.0.30 mask=255.255.255.0 gateway=10.77.0.1 port=8080 mode=2 version=V1.0.0' "$work/out.txt"
grep -q '^family=2 mac=CAMPROBE0001 name=Probe cam ip=10.77.0.20 mask=255.255.255.0 gateway=10.77.0.1 port=81 mode=2 version=4.2.0.1:1.0.0.5' "$work/out.txt"
echo "probe found both simulated devices"
# Without a target it would broadcast: outside the private network it must refuse.
if NETNS_SUBNETS=198.51.100.0/24 "$wine_run" "$probe" --seconds 1 > "$work/refused.txt" 2>&1; then
  echo "FAILED: the probe broadcast outside the private network" >&2
  exit 1
fi
grep -q "refusing to broadcast" "$work/refused.txt"
echo "probe refuses to broadcast here"
