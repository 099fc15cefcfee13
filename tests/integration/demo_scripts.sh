#!/usr/bin/env bash
# The demo scripts without a network or Wine:
# - bad arguments (a missing, non-numeric or negative --seconds, an unknown option, a stray
#   argument) are answered with a usage line and exit status 2, not a shell error, before anything
#   is started;
# - a demo whose programs are missing builds them first, only their targets, in the tree it runs
#   them from (the default trees from nothing, the Chinese edition's configured tree), and a failed
#   build stops it before anything else is started;
# - the Wendle demo's closing sentence counts the devices the program listed, not the other lines
#   of its list file.
# Programs the demos would start (ip, wine, python3, ...) are replaced by stubs that leave a mark,
# so a script that goes on after a bad argument is seen and starts nothing real.
# Usage: demo_scripts.sh SOURCE_DIR
set -uo pipefail
src=${1:?usage: demo_scripts.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/stubs" "$work/build/win64/tests/wendle/main" "$work/build/win64/tests/corvane/control"
for tool in ip unshare wine wineserver python3 timeout convert winepath; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/started"\nexit 1\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done
# The build: every package counts as installed; a configure succeeds, a build fails.
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/stubs/dpkg-query"
printf '#!/bin/sh\necho "cmake $*" >>"%s/started"\n[ "$1" != --build ]\n' "$work" >"$work/stubs/cmake"
chmod +x "$work/stubs/dpkg-query" "$work/stubs/cmake"
# The programs exist, so that only the arguments can stop the scripts.
touch "$work/build/win64/tests/wendle/main/wendle_scripted_en.exe" \
  "$work/build/win64/tests/corvane/control/corvane_demo_host.exe"

# name | arguments of scripts/demo (TAB-separated) | a word the explanation must contain
cases=(
  "seconds missing|corvane	--seconds|seconds"
  "seconds missing after headless|corvane	--headless	--seconds|seconds"
  "seconds not a number|corvane	--seconds	abc|abc"
  "seconds negative|corvane	--seconds	-3|-3"
  "seconds zero|corvane	--seconds	0|seconds"
  "seconds too many digits|corvane	--seconds	99999999999999999999|seconds"
  "seconds with a fraction|corvane	--seconds	2.5|2.5"
  "corvane unknown option|corvane	--fast|--fast"
  "corvane stray argument|corvane	--headless	extra	more|more"
  "wendle unknown option|wendle	--seconds	5|--seconds"
  "wendle stray argument|wendle	one	two|two"
  "tallowmere option|tallowmere	--headless|--headless"
  "unknown program|nothing|usage"
  "no program||usage"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name argline word <<<"$entry"
  args=()
  [ -n "$argline" ] && IFS=$'\t' read -r -a args <<<"$argline"
  rm -f "$work/started"
  env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/stubs:/usr/bin:/bin" CAMTOOLS_BUILD="$work/build" \
    bash "$src/scripts/demo" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" = 2 ] || fail "$name: exit status $status, not 2"
  grep -q '^usage: scripts/demo ' "$work/err" || fail "$name: no usage line: $(cat "$work/err")"
  grep -qF -- "$word" "$work/err" || fail "$name: the message does not name '$word': $(cat "$work/err")"
  # Shell errors name the script and its line, or an unbound variable or a bad expression.
  if grep -Eq 'line [0-9]+:|unbound variable|syntax error|invalid arithmetic|No such file' "$work/err"; then
    fail "$name: a shell error: $(cat "$work/err")"
  fi
  [ -f "$work/started" ] && fail "$name: went on and started: $(cat "$work/started")"
  [ -s "$work/out" ] && fail "$name: printed on standard output: $(cat "$work/out")"
done

# name | arguments of scripts/demo (TAB-separated; @ is the work folder) | the tree | its targets
mkdir -p "$work/cn"
echo "WENDLE_EDITION:STRING=CN" >"$work/cn/CMakeCache.txt"
builds=(
  "corvane from nothing|corvane	--headless|@/fresh/win64|corvane_demo_host"
  "wendle from nothing|wendle	--headless|@/fresh/win64|wendle_scripted_en wendle_print_adapters"
  "wendle Chinese tree|wendle	--headless	@/cn|@/cn|wendle_scripted_cn wendle_print_adapters"
  "tallowmere from nothing|tallowmere|@/fresh/native|tallowmere_demo"
)
for entry in "${builds[@]}"; do
  IFS='|' read -r name argline tree targets <<<"${entry//@/$work}"
  IFS=$'\t' read -r -a args <<<"$argline"
  rm -f "$work/started"
  env -u DISPLAY -u WAYLAND_DISPLAY -u NETNS_PC PATH="$work/stubs:/usr/bin:/bin" CAMTOOLS_BUILD="$work/fresh" \
    bash "$src/scripts/demo" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status after a failed build, not 1: $(cat "$work/err")"
  grep -Eq "^cmake --build $tree -j [0-9]+ --target $targets\$" "$work/started" 2>/dev/null ||
    fail "$name: not built as $tree, $targets: $(cat "$work/started" 2>/dev/null)"
  grep -v "^cmake " "$work/started" 2>/dev/null && fail "$name: went on after the failed build"
done

# The list file as the scripted Wendle writes it after a search that found two devices and an
# Apply: the rows, then one "device" line per entry, then the Apply.
printf '%s\n' "tick 5" "adapter 10.77.0.1" \
  $'E\tDemo SQ610\t10.77.0.30\t00AABBCCDDEE' \
  $'AJ\tDemo camera\t10.77.0.20\tCAMDEMO00001' \
  $'device\t0\tE\tDemo SQ610\t10.77.0.30\t255.255.255.0\t10.77.0.1\t80\t1.0\t00AABBCCDDEE' \
  $'device\t2\tAJ\tDemo camera\t10.77.0.20\t255.255.255.0\t10.77.0.1\t81\t4.2.0.1\tCAMDEMO00001' \
  $'applied\tCAMDEMO00001\t4\tsent' >"$work/list.txt"
said=$("$src/wendle/main/demo_found.sh" "$work/list.txt")
expected='Wendle found 2 devices: "Demo SQ610" (type E) at 10.77.0.30 and "Demo camera" (type AJ) at 10.77.0.20.'
[ "$said" = "$expected" ] || fail "two devices: '$said'"

printf '%s\n' "tick 5" "adapter 10.77.0.1" $'F1\t\t10.77.0.40\t00AABB0000F1' \
  $'device\t3\tF1\t\t10.77.0.40\t255.255.255.0\t10.77.0.1\t80\t\t00AABB0000F1' >"$work/one.txt"
said=$("$src/wendle/main/demo_found.sh" "$work/one.txt")
[ "$said" = 'Wendle found one device: "" (type F1) at 10.77.0.40.' ] || fail "one device: '$said'"

printf '%s\n' "tick 5" "adapter 10.77.0.1" >"$work/none.txt"
for list in "$work/none.txt" "$work/missing.txt"; do
  said=$("$src/wendle/main/demo_found.sh" "$list")
  [ "$said" = "Wendle found no device." ] || fail "no device in $(basename "$list"): '$said'"
done

[ "$failures" = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "demo scripts: all cases pass"
