#!/usr/bin/env bash
# Wendle itself in the private network, under Wine: its search burst reaches a simulated family-0
# "SQ610" device and a family-2 "MO_I" camera, both are listed with the right columns, Apply on the
# SQ610 device sends the set datagram that the device records and takes, the camera leaves the list
# once it stops answering, and the window is saved as a PNG.
# Usage: wendle_main_window.sh SCRIPTED_WENDLE_EXE [SCREENSHOT_DIR [PRINT_ADAPTERS_EXE]]
# (the scripted build of tests/wendle/main, which has the test driver)
# With PRINT_ADAPTERS_EXE, its --seed first writes the TCP/IP registry keys that Wine lacks, so the
# adapter box shows the computer namespace's adapter.
# Also the headless demo: run it by hand and look at SCREENSHOT_DIR/wendle_main_window.png.
set -euo pipefail
wendle_exe=$1
shots=${2:-$PWD/screenshots}
seed_exe=${3:-}
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  export CAMTOOLS_BUILD=${WENDLE_NETNS_BUILD:-${CAMTOOLS_BUILD:-$here/build}}
  exec "$here/scripts/netns" --wine --computer 10.77.0.1/24 --device sq=10.77.0.30/24 --device cam=10.77.0.20/24 \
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
  [ -f "$work/list.txt" ] && cat "$work/list.txt" >&2
  exit 1
}

ip netns exec "$NETNS_sq" python3 "$here/simulators/sq610/sq610_device.py" --ip 10.77.0.30 --mac 00AABBCCDDEE \
  --name "Net SQ" --record "$work/sq.rec" --ready-file "$work/sq.ready" &
sim_pids+=($!)
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMNET000001 \
  --alias "Net cam" --sysver 4.2.0.1 --http-port 81 --record "$work/cam.rec" --ready-file "$work/cam.ready" &
cam_pid=$!
sim_pids+=($cam_pid)
for _ in $(seq 100); do
  [ -f "$work/sq.ready" ] && [ -f "$work/cam.ready" ] && break
  sleep 0.1
done

if [ -n "$seed_exe" ]; then
  ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wine "$seed_exe" --seed >/dev/null 2>&1 || fail "could not seed the adapter registry keys"
fi

# With subnets that are not the namespace's, the program refuses to start (and sends nothing).
set +e
ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  NETNS_SUBNETS=10.99.0.0/24 WENDLE_TEST_QUIT_TICK=0 timeout 60 wine "$wendle_exe" >"$work/refused.out" 2>&1
refused=$?
set -e
[ "$refused" = 3 ] || fail "Wendle ran with foreign subnets (exit $refused)"
! grep -q . "$work/cam.rec" 2>/dev/null || fail "the refused run sent something"

# The program's test driver: the list after every tick, the window at tick 3, Apply on the SQ610
# device at tick 4, the end at tick 14. It refuses to start unless its adapters are the namespace's.
ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_LOG="Z:$work/list.txt" WENDLE_TEST_SCREENSHOT="Z:$work/window.bmp" \
  WENDLE_TEST_SCREENSHOT_TICK=3 WENDLE_TEST_APPLY_MAC=00AABBCCDDEE WENDLE_TEST_APPLY_NAME=Gate \
  WENDLE_TEST_APPLY_TICK=4 WENDLE_TEST_QUIT_TICK=14 \
  timeout 90 wine "$wendle_exe" >"$work/wendle.out" 2>&1 &
wendle_pid=$!

tick_of() { head -1 "$work/list.txt" 2>/dev/null | awk '{print $2}'; }
saw_both=0
saw_gate=0
cam_gone=0
killed=0
while kill -0 "$wendle_pid" 2>/dev/null; do
  sleep 0.2
  [ -f "$work/list.txt" ] || continue
  list=$(cat "$work/list.txt")
  tick=$(tick_of)
  if grep -q $'^E\tNet SQ\t10.77.0.30\t00AABBCCDDEE$' <<<"$list" &&
     grep -q $'^AJ\tNet cam\t10.77.0.20\tCAMNET000001$' <<<"$list"; then
    saw_both=1
  fi
  grep -q $'^E\tGate\t10.77.0.30\t00AABBCCDDEE$' <<<"$list" && saw_gate=1
  # After the Apply has gone through, the camera stops answering.
  if [ "$killed" = 0 ] && [ "${tick:-0}" -ge 6 ]; then
    kill "$cam_pid" 2>/dev/null || true
    killed=1
    killed_at=$tick
  fi
  if [ "$killed" = 1 ] && [ "${tick:-0}" -ge $((killed_at + 1)) ] && ! grep -q $'^AJ\t' <<<"$list"; then
    cam_gone=1
  fi
done
wait "$wendle_pid" || fail "Wendle ended with $? ($(cat "$work/wendle.out"))"
if grep -q "Unhandled" "$work/wendle.out"; then fail "Wendle crashed: $(cat "$work/wendle.out")"; fi

[ "$saw_both" = 1 ] || fail "the SQ610 device and the MO_I camera were not both listed"
grep -q "^0 4d4f5f49" "$work/cam.rec" || fail "the camera did not see the MO_I search"
[ -s "$work/sq.rec" ] || fail "the SQ610 device received no configuration"
set_hex=$(head -1 "$work/sq.rec")
gate_hex=$(printf 'Gate' | xxd -p)000000000000000000000000
case "$set_hex" in
  5351363130100600aabbccddee*) ;;
  *) fail "the configuration does not select the device by its MAC: $set_hex" ;;
esac
case "$set_hex" in
  *2010${gate_hex}*) ;;
  *) fail "the configuration does not carry the new name: $set_hex" ;;
esac
[ "$saw_gate" = 1 ] || fail "the device's new name never showed in the list"
[ "$cam_gone" = 1 ] || fail "the silent camera stayed in the list"
if [ -n "$seed_exe" ]; then
  grep -q "^adapter 10.77.0.1$" "$work/list.txt" || fail "the adapter box does not show the namespace's adapter"
fi

[ -s "$work/window.bmp" ] || fail "no window picture"
mkdir -p "$shots"
convert "$work/window.bmp" "$shots/wendle_main_window.png"
size=$(identify -format '%w %h' "$shots/wendle_main_window.png")
read -r w h <<<"$size"
[ "$w" -ge 645 ] && [ "$h" -ge 439 ] || fail "window picture is $size"
echo "wendle_main_window: passed; window at $shots/wendle_main_window.png"
