#!/usr/bin/env bash
# Wendle in the private network under Wine upgrades both ways through its real dialogs: a simulated
# "MO_I" camera takes system firmware by HTTP upload to its upgrade page, and a simulated flash
# device takes an image by the UDP flash after the probe of its web page. The test steers the
# program through its test driver (account dialog, upgrade dialog, file dialogs, message boxes);
# the devices record what they received.
# Usage: wendle_upgrades.sh WENDLE_EXE
set -euo pipefail
wendle_exe=$1
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  export CAMTOOLS_BUILD=${WENDLE_NETNS_BUILD:-${CAMTOOLS_BUILD:-$here/build}}
  exec "$here/scripts/netns" --wine --computer 10.77.0.1/24 --device cam=10.77.0.20/24 --device flash=10.77.0.40/24 \
    -- "$0" "$@"
fi

work=$(mktemp -d)
sim_pids=()
cleanup() {
  for p in "${sim_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for f in list.txt messages.txt flash.json wendle.out; do
    [ -f "$work/$f" ] && { echo "--- $f" >&2; cat "$work/$f" >&2; }
  done
  exit 1
}
mkdir -p "$work/uploads" "$work/firmware folder"

# The camera: searches on UDP 10000, its upgrade page on 8080 (the port its reply gives).
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMNET000001 \
  --alias "Net cam" --sysver 4.2.0.1 --http-port 8080 --ready-file "$work/cam.ready" &
sim_pids+=($!)
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/upgrade_page.py" --bind 10.77.0.20 --port 8080 \
  --port-file "$work/web.port" --user admin --password demo --record-dir "$work/uploads" &
sim_pids+=($!)
# The flash device: searches, erase and blocks on UDP 10139, its probe page on 80.
ip netns exec "$NETNS_flash" python3 "$here/simulators/flash/flash_device.py" --bind 0.0.0.0 --port 10139 \
  --answer-search --ip 10.77.0.40 --gateway 10.77.0.1 --mac 00AABB0000F1 --http-port 80 --user admin \
  --password s3cret --forge-from 127.0.0.1 --record "$work/flash.json" --image "$work/flash.img" \
  --ready-file "$work/flash.ready" &
sim_pids+=($!)
for _ in $(seq 150); do
  [ -f "$work/cam.ready" ] && [ -s "$work/web.port" ] && [ -s "$work/flash.ready" ] && break
  sleep 0.1
done

# The two images: system firmware for the camera, a flash image for the flash device.
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
firmware = b"BNEG" + bytes((i * 37 + i // 251) & 0xFF for i in range(200000))
open(os.path.join(work, "firmware folder", "sys.bin"), "wb").write(firmware)
image = bytearray((i * 13) & 0xFF for i in range(70000))
image[10:15] = b"divuz"
open(os.path.join(work, "flash.bin"), "wb").write(bytes(image))
PY

# Tick 3: the camera's upgrade; tick 9: the flash (both at least a tick after the devices are listed).
ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_LOG="Z:$work/list.txt" WENDLE_TEST_MESSAGES="Z:$work/messages.txt" \
  WENDLE_TEST_UPGRADES="3,CAMNET000001,system,demo,Z:$work/firmware folder/sys.bin;9,00AABB0000F1,flash,s3cret,Z:$work/flash.bin" \
  WENDLE_TEST_QUIT_TICK=16 timeout 150 wine "$wendle_exe" >"$work/wendle.out" 2>&1 || fail "Wendle ended with $?"
if grep -q "Unhandled" "$work/wendle.out"; then fail "Wendle crashed"; fi

[ "$(grep -c '^Information|Upgrade success!$' "$work/messages.txt" 2>/dev/null)" = 2 ] ||
  fail "the two upgrades did not both report success"
grep -q $'^AJ\tNet cam\t10.77.0.20\tCAMNET000001$' "$work/list.txt" || fail "the camera is not listed after its upgrade"
grep -q $'^F1\t\t10.77.0.40\t00AABB0000F1$' "$work/list.txt" || fail "the flash device is not listed after its upgrade"

python3 - "$work" <<'PY' || fail "the devices did not record the images"
import json, os, sys
work = sys.argv[1]
firmware = open(os.path.join(work, "firmware folder", "sys.bin"), "rb").read()
assert open(os.path.join(work, "uploads", "file-1.bin"), "rb").read() == firmware, "camera: file differs"
request = json.load(open(os.path.join(work, "uploads", "request-1.json")))
assert request["path"] == "/upgrade_firmware.cgi", request
assert request["query"] == {"user": "admin", "pwd": "demo", "next_url": "reboot.htm"}, request
assert request["filename"] == "sys.bin", request
headers = [name for name, _ in request["headers"]]
assert headers == ["Connection", "Content-Type", "Content-Length", "Host", "Accept", "User-Agent"], headers
assert dict(request["headers"])["Host"] == "10.77.0.20:8080", request
image = bytearray(open(os.path.join(work, "flash.bin"), "rb").read())
image[10:15] = b"LLLLL"
image += b"\0" * ((len(image) // 256 + 1) * 256 - len(image))
assert open(os.path.join(work, "flash.img"), "rb").read() == bytes(image), "flash device: image differs"
state = json.load(open(os.path.join(work, "flash.json")))
assert state["blocks"] == len(image) // 256 and state["erases"] >= 1, state
print("camera took %d bytes, flash device %d blocks" % (len(firmware), state["blocks"]))
PY
echo "wendle_upgrades: passed"
