#!/usr/bin/env bash
# Tallowmere in the private network: it finds two simulated cameras (one in its subnet, one
# outside), sets the network of the first (the camera records the exact 84-byte request), uploads
# a firmware file to the first camera's upgrade page (the camera records the request), and saves a
# PNG of its window with the list.
# Usage: tallowmere_network.sh DEMO_DRIVER [OUTPUT_DIR]
set -euo pipefail
demo=$1
out=${2:-}
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  exec "$here/scripts/netns" --computer 10.77.0.1/24 --device near=10.77.0.20/24 --device far=10.78.0.30/24 \
    -- "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "$out" ] || out=$work
mkdir -p "$out" "$work/uploads"

cam="$here/simulators/camera/moi_camera.py"
ip netns exec "$NETNS_near" python3 "$cam" --id CAMNEAR000001 --alias "Front door" --ip 10.77.0.20 \
  --gateway 10.77.0.1 --dns 10.77.0.1 --http-port 80 --web-port 80 --upload-dir "$work/uploads" \
  --user admin --password "s3cret&x" --apply-settings \
  --record "$work/near.log" --ready-file "$work/near.ready" &
ip netns exec "$NETNS_far" python3 "$cam" --id CAMFAR0000002 --alias "Garage" --ip 10.78.0.30 \
  --mask 255.255.255.0 --gateway 10.78.0.1 --dns 10.78.0.1 --http-port 8080 --reply-size 195 \
  --record "$work/far.log" --ready-file "$work/far.ready" &
for _ in $(seq 100); do
  [ -f "$work/near.ready" ] && [ -f "$work/far.ready" ] && break
  sleep 0.05
done

# A firmware file: "BNEG" and 3000 further bytes.
python3 -c "import sys; sys.stdout.buffer.write(b'BNEG' + bytes((i * 7) % 256 for i in range(3000)))" > "$work/fw.bin"

# First the upload (a confirmed upload drops the camera from the list until it answers again), then,
# in a second run, the network settings.
ip netns exec "$NETNS_PC" env QT_QPA_PLATFORM=offscreen "$demo" --seconds 4 \
  --first-screenshot "$out/tallowmere-list.png" \
  --upload-firmware "CAMNEAR000001,$work/fw.bin,admin,s3cret&x" | tee "$work/demo.out"
ip netns exec "$NETNS_PC" env QT_QPA_PLATFORM=offscreen "$demo" --seconds 4 \
  --set-network "CAMNEAR000001,10.77.0.25,255.255.255.0,10.77.0.1,10.77.0.53,8081,admin,s3cret&x" \
  --settle 4 --screenshot "$out/tallowmere-after.png" | tee -a "$work/demo.out"

fail() { echo "FAILED: $*" >&2; exit 1; }
grep -q "^ROW [0-9]*: CAMNEAR000001 " "$work/demo.out" || fail "the camera in the subnet is not listed"
grep -q "^ROW [0-9]*: CAMFAR0000002 " "$work/demo.out" || fail "the camera outside the subnet is not listed"
grep -q "SET-NETWORK CAMNEAR000001 result=1" "$work/demo.out" || fail "set network did not succeed"
grep -q "UPLOAD CAMNEAR000001 confirmed=1" "$work/demo.out" || fail "the upload was not confirmed"
grep -q "^ROW [0-9]*: CAMNEAR000001 | Front door | http://10.77.0.25:8081" "$work/demo.out" ||
  fail "the camera was not listed with its new address"

# The exact set-network request: header, lead word, id, user, password, addresses, port 8081.
expected=$(python3 - <<'PY'
import struct, ipaddress
def f(t, n): return t.encode().ljust(n, b"\0")
payload = bytes([0, 0, 0, 1]) + f("CAMNEAR000001", 13) + f("admin", 13) + f("s3cret&x", 13)
for a in ("10.77.0.25", "255.255.255.0", "10.77.0.1", "10.77.0.53"):
    payload += ipaddress.IPv4Address(a).packed
payload += struct.pack(">H", 8081)
packet = b"MO_I" + struct.pack("<HB8sII", 2, 0, b"\0" * 8, len(payload), len(payload)) + payload
assert len(packet) == 84
print("2 " + packet.hex())
PY
)
grep -qx "$expected" "$work/near.log" || { cat "$work/near.log" >&2; fail "the camera did not record the exact set-network request"; }

# The upload, as the camera's web server received it.
python3 - "$work/uploads/upload-1.bin" "$work/fw.bin" <<'PY' || fail "the upload request is not as expected"
import sys
request = open(sys.argv[1], "rb").read()
firmware = open(sys.argv[2], "rb").read()
head, _, body = request.partition(b"\r\n\r\n")
lines = head.split(b"\r\n")
assert lines[0] == b"POST /upgrade_firmware.cgi?user=admin&pwd=s3cret%26x HTTP/1.1", lines[0]
part = (b'------ipcamera\r\nContent-Disposition: form-data; name="file"; filename="upgrade.bin"\r\n'
        b"Content-Type: application/x-macbinary\r\n\r\n")
trailer = b"\r\n------ipcamera--\r\n"
assert len(part) == 126 and len(trailer) == 20
assert b"Content-Length: %d" % (126 + len(firmware) + 20) in lines, lines
assert body == part + firmware + trailer
PY
for png in tallowmere-list.png tallowmere-after.png; do
  python3 -c "import sys; d=open(sys.argv[1],'rb').read(8); sys.exit(d != b'\x89PNG\r\n\x1a\n')" "$out/$png" ||
    fail "$png is not a PNG"
done
echo "tallowmere_network: passed"
