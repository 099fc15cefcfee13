#!/usr/bin/env bash
# A broadcast "MO_I" search from the computer namespace reaches simulated cameras in two device
# namespaces (replies of 64 and 195 payload bytes) and is parsed into the right fields.
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "${NETNS_PC:-}" ]; then
  exec "$here/scripts/netns" --computer 10.77.0.1/24 --device cam1=10.77.0.20/24 --device cam2=10.77.0.21/24 \
    -- "$0" "$@"
fi

cam="$here/simulators/camera/moi_camera.py"
ip netns exec "$NETNS_cam1" python3 "$cam" --id CAM000000001 --alias "Front door" --ip 10.77.0.20 \
  --sysver 1.2.3.4 --appver 0.0.0.7 --http-port 80 --reply-size 64 \
  --record "$work/cam1.log" --ready-file "$work/cam1.ready" &
ip netns exec "$NETNS_cam2" python3 "$cam" --id CAM000000002 --alias "Garage" --ip 10.77.0.21 \
  --gateway 10.77.0.254 --dns 10.77.0.53 --sysver 2.0.0.1 --appver 0.0.0.0 --http-port 8080 --reply-size 195 \
  --record "$work/cam2.log" --ready-file "$work/cam2.ready" &
for _ in $(seq 100); do
  [ -f "$work/cam1.ready" ] && [ -f "$work/cam2.ready" ] && break
  sleep 0.05
done

ip netns exec "$NETNS_PC" "$probe" 1500 | sort > "$work/found"
cat "$work/found"
expected="CAM000000001|Front door|10.77.0.20|255.255.255.0|10.77.0.1|10.77.0.1|1.2.3.4|0.0.0.7|80
CAM000000002|Garage|10.77.0.21|255.255.255.0|10.77.0.254|10.77.0.53|2.0.0.1|0.0.0.0|8080"
if [ "$(cat "$work/found")" != "$expected" ]; then
  echo "FAILED: replies differ from the expected records" >&2
  exit 1
fi
# Each camera saw exactly the 27-byte search.
for c in cam1 cam2; do
  grep -qx "0 4d4f5f490000000000000000000000040000000400000000000001" "$work/$c.log" || {
    echo "FAILED: $c did not record the search packet" >&2; cat "$work/$c.log" >&2; exit 1; }
done
# The guard refuses to broadcast from the machine's own namespace.
if "$probe" 100 2>/dev/null; then
  echo "FAILED: the probe broadcast outside the private network" >&2
  exit 1
fi
echo "moi_search: passed"
