#!/usr/bin/env bash
# Wendle's families in the private network, under Wine: the computer's adapters as the program reads
# them are exactly the computer namespace's own, and a family-0 "SQ610" device and a family-2 "MO_I"
# camera in device namespaces answer the searches and become the right records.
# Usage: wendle_families.sh PRINT_ADAPTERS_EXE FAMILY_PROBE_EXE
set -euo pipefail
adapters_exe=$1
probe_exe=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  exec "$here/scripts/netns" --wine --computer 10.77.0.1/24 --device sq=10.77.0.30/24 --device cam=10.77.0.20/24 \
    -- "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
inpc() { ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" NETNS_SUBNETS="$NETNS_SUBNETS" "$@"; }

ip netns exec "$NETNS_sq" python3 "$here/simulators/sq610/sq610_device.py" --ip 10.77.0.30 --mac 00AABBCCDDEE \
  --name "Net SQ" --record "$work/sq.rec" --ready-file "$work/sq.ready" &
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMNET000001 \
  --alias "Net cam" --sysver 4.2.0.1 --http-port 81 --record "$work/cam.rec" --ready-file "$work/cam.ready" &
for _ in $(seq 100); do
  [ -f "$work/sq.ready" ] && [ -f "$work/cam.ready" ] && break
  sleep 0.1
done

inpc wine "$adapters_exe" --seed | tr -d '\r' | tee "$work/adapters"
[ "$(grep -c . "$work/adapters")" = 1 ] || fail "expected exactly the namespace's one adapter"
grep -q "^br0 10.77.0.1 255.255.255.0 " "$work/adapters" || fail "the adapter is not the namespace's bridge"

inpc wine "$probe_exe" --seconds 2 | tr -d '\r' | sort -u | tee "$work/records"
grep -q "^family=0 mac=00AABBCCDDEE name=Net SQ ip=10.77.0.30 mask=255.255.255.0 gateway=10.77.0.1 " \
  "$work/records" || fail "the SQ610 device was not read"
grep -q "^family=2 .*name=Net cam ip=10.77.0.20 mask=255.255.255.0 gateway=10.77.0.1 port=81 " \
  "$work/records" || fail "the MO_I camera was not read"
grep -q "^0 4d4f5f49" "$work/cam.rec" || fail "the camera did not see the MO_I search"
echo "wendle_families: passed"
