#!/usr/bin/env bash
# The control's camera search in the private network, under Wine, driven as a host page would
# (the test container sites and shows it, calls SearchCameras and sinks the events): a camera in
# the computer's subnet with a UTF-8 name, which sends an empty datagram before its reply, and one
# outside it with a name in the ANSI code page, which answers later and then again. Both are
# reported once with their fields and names; the empty datagram ends nothing; the search ends
# 1000 ms after the last new camera (a repeated reply does not keep it open), so a camera that
# answers later is not reported. A second search reports the first camera again, and the window's
# destruction ends that search while it still listens.
# Usage: corvane_search.sh SEARCH_PROBE_EXE
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  exec "$here/scripts/netns" --wine --computer 10.77.0.1/24 --device near=10.77.0.20/24 --device far=10.78.0.20/24 \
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
  cat "$work/found" >&2 2>/dev/null || true
  exit 1
}
inpc() { ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" "$@"; }

cam="$here/simulators/camera/moi_camera.py"
# "Café Süd" in UTF-8; "Café Nord" in code page 1252 (E9 is not UTF-8 here).
ip netns exec "$NETNS_near" python3 "$cam" --id CAMNEAR00001 --alias "Café Süd" --ip 10.77.0.20 \
  --http-port 8080 --empty-first --record "$work/near.rec" --ready-file "$work/near.ready" &
sim_pids+=($!)
# Answers at 700 ms (the window then ends at about 1700 ms), again at 1200 ms with the same id, and
# at 2000 ms as another camera: reported only if the repeated reply had kept the search open.
ip netns exec "$NETNS_far" python3 "$cam" --id CAMFAR000002 --raw-alias 436166e9204e6f7264 \
  --ip 10.78.0.20 --gateway 10.78.0.1 --http-port 40000 --reply-delay 700 --extra-reply 1200: \
  --extra-reply 2000:CAMLATE00003 --record "$work/far.rec" --ready-file "$work/far.ready" &
sim_pids+=($!)
for _ in $(seq 100); do
  [ -f "$work/near.ready" ] && [ -f "$work/far.ready" ] && break
  sleep 0.1
done

# Outside the private network's subnets the probe refuses to broadcast.
set +e
inpc env NETNS_SUBNETS=10.99.0.0/24 wine "$probe" >/dev/null 2>&1
refused=$?
set -e
[ "$refused" = 3 ] || fail "the probe ran with foreign subnets (exit $refused)"
! grep -q . "$work/near.rec" 2>/dev/null || fail "the refused run sent something"

inpc env NETNS_SUBNETS="$NETNS_SUBNETS" timeout 60 wine "$probe" | tr -d '\r' > "$work/found" ||
  fail "the probe failed"
cat "$work/found"
grep -qx "acp 1252" "$work/found" || fail "the test expects the prefix's ANSI code page 1252"
events=$(grep -c '^event ' "$work/found" || true)
[ "$events" = 2 ] || fail "expected two cameras, got $events events"
grep -q "^event [0-9]* status=0 alias=Café Süd host=10.77.0.20 port=8080 same=1$" "$work/found" ||
  fail "the camera in the subnet (UTF-8 name) was not reported right"
grep -q "^event [0-9]* status=0 alias=Café Nord host=10.78.0.20 port=-25536 same=0$" "$work/found" ||
  fail "the camera outside the subnet (ANSI name) was not reported right"
# The search ends 1000 ms after the last new camera (measured from the event to the socket's close).
last=$(grep '^event ' "$work/found" | tail -1 | cut -d' ' -f2)
end=$(grep '^end ' "$work/found" | cut -d' ' -f2)
[ -n "$end" ] || fail "the search did not end"
gap=$((end - last))
echo "search ended ${gap} ms after the last new camera"
[ "$gap" -ge 900 ] && [ "$gap" -le 1400 ] || fail "the search ended $gap ms after the last new camera"
grep -qx "again alias=Café Süd" "$work/found" || fail "the second search did not report the camera again"
grep -qx "destroyed port-free=1" "$work/found" || fail "the search outlived the control's window"
# Each camera saw exactly one 27-byte search per search.
for c in near far; do
  [ "$(grep -cx "0 4d4f5f490000000000000000000000040000000400000000000001" "$work/$c.rec")" = 2 ] ||
    fail "$c did not record exactly two searches"
done
echo "corvane_search: passed"
