#!/usr/bin/env bash
# Wendle on a real display: both editions run under Wine's X11 driver on an Xvfb server, inside the
# private network next to a simulated "MO_I" camera with a Chinese name. The display itself is read
# back (ImageMagick's import of the X root window), not the program's own picture of its window:
#   - inside every group box the display shows the form's background colour (not black);
#   - in the Chinese edition labels and tabs show the Chinese texts of its table, decoded here with
#     Python's own GB2312 codec, and the name edit shows the camera's Chinese name: each text is
#     drawn for comparison by wendle_text_probe in the edition's font (which must have every glyph)
#     and found, pixel for pixel, where the program shows it; and the name reaches the list.
# The pictures are left in SCREENSHOT_DIR as wendle_display_en.png and wendle_display_cn.png.
# Usage: wendle_display.sh SCRIPTED_EN SCRIPTED_CN TEXT_PROBE [SCREENSHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scripted_en=$1
scripted_cn=$2
probe=$3
shots=${4:-$PWD/screenshots}

if [ -z "${NETNS_PC:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "wendle_display: needs root (network namespaces); skipping" >&2; exit 77; }
  command -v Xvfb >/dev/null || { echo "wendle_display: Xvfb is missing (scripts/setup installs it)" >&2; exit 1; }
  # A display of our own: Xvfb picks a free number and writes it to the descriptor.
  exec 5< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  read -r -t 20 display <&5 || { echo "wendle_display: Xvfb did not start" >&2; exit 1; }
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  export CAMTOOLS_BUILD=${WENDLE_NETNS_BUILD:-${CAMTOOLS_BUILD:-$here/build}}
  status=0
  "$here/scripts/netns" --wine-x11 --computer 10.77.0.1/24 --device cam=10.77.0.20/24 -- "$0" "$@" || status=$?
  exit $status
fi

work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

name_utf8=$(printf '\xe5\x89\x8d\xe9\x97\xa8\xe6\x91\x84\xe5\x83\x8f\xe6\x9c\xba')  # front door camera
ip netns exec "$NETNS_cam" python3 "$here/simulators/camera/moi_camera.py" --ip 10.77.0.20 --id CAMZH0000001 \
  --alias "$name_utf8" --sysver 4.2.0.1 --http-port 80 --ready-file "$work/cam.ready" &
sim_pid=$!
for _ in $(seq 100); do [ -f "$work/cam.ready" ] && break; sleep 0.1; done

inpc() {
  ip netns exec "$NETNS_PC" env WINEPREFIX="$NETNS_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    DISPLAY="$DISPLAY" "$@"
}

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# run EDITION EXE: the program for a few ticks; the display is read once its layout is written.
run() {
  local edition=$1 exe=$2 layout=$work/layout_$1.txt
  inpc env NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_LOG="Z:$work/list_$edition.txt" \
    WENDLE_TEST_LAYOUT="Z:$layout" WENDLE_TEST_SCREENSHOT_TICK=3 WENDLE_TEST_QUIT_TICK=6 \
    timeout 90 wine "$exe" >"$work/wendle_$edition.out" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do [ -f "$layout" ] && break; sleep 0.1; done
  [ -f "$layout" ] || fail "$edition: the program wrote no layout ($(cat "$work/wendle_$edition.out"))"
  sleep 1
  import -window root "$work/root_$edition.png"
  wait "$pid" || fail "$edition: Wendle ended with $? ($(cat "$work/wendle_$edition.out"))"
  if grep -q "Unhandled" "$work/wendle_$edition.out"; then fail "$edition: Wendle crashed"; fi
  read -r _ sx sy w h < <(grep '^client ' "$layout")
  mkdir -p "$shots"
  convert "$work/root_$edition.png" -crop "${w}x${h}+${sx}+${sy}" +repage "$shots/wendle_display_$edition.png"
}

# Inside every group box: the form's background colour.
check_backgrounds() {
  local edition=$1 picture=$shots/wendle_display_$1.png layout=$work/layout_$1.txt
  read -r _ bx by < <(grep '^background ' "$layout") || fail "$edition: no point of the form's own area"
  local form_colour
  form_colour=$(pixel "$picture" "$bx" "$by")
  [ "$(grep -c '^inside ' "$layout")" = 3 ] || fail "$edition: not every group box has a point of its own"
  while read -r _ name x y; do
    local colour
    colour=$(pixel "$picture" "$x" "$y")
    [ "$colour" = "$form_colour" ] || fail "$edition: $name is painted $colour inside, the form $form_colour"
  done < <(grep '^inside ' "$layout")
  echo "$edition: every group box shows the form's background $form_colour"
}

run en "$scripted_en"
check_backgrounds en
run cn "$scripted_cn"
check_backgrounds cn

# The Chinese edition's texts as its table has them: labels of the adapter box, the tabs, and the
# camera's name in the name edit.
table=$here/wendle/lang/StrResource_cn.ini
caption() {
  python3 - "$table" "$1" <<'PY'
import sys
text = open(sys.argv[1], "rb").read().decode("gb2312")
section = None
for line in text.splitlines():
    line = line.strip()
    if line.startswith("[") and line.endswith("]"):
        section = line[1:-1].lower()
    elif section == "form_frmmain" and "=" in line:
        key, value = line.split("=", 1)
        if key.strip().lower() == sys.argv[2].lower() + ".caption":
            print(value.strip())
            break
PY
}
picture=$shots/wendle_display_cn.png
face=$(printf '\xe5\xae\x8b\xe4\xbd\x93')  # SimSun, the Chinese edition's font, size 9, GB2312 charset
checked=0
for item in lblCard Label7 Label9 Label10 Label12 tabGeneral tabOther edName; do
  if [ "$item" = edName ]; then text=$name_utf8; else text=$(caption "$item"); fi
  case "$text" in *[![:ascii:]]*) ;; *) fail "the expected text of $item is not Chinese: $text" ;; esac
  read -r _ _ x y w h < <(grep "^text $item " "$work/layout_cn.txt") || fail "no layout line for $item"
  convert "$picture" -crop "${w}x${h}+${x}+${y}" +repage "$work/$item.png"
  # The text's background is the commonest colour where it is drawn.
  background=$(convert "$work/$item.png" -format %c histogram:info:- | sort -rn |
               sed -n '1s/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p')
  set +e
  inpc wine "$probe" "Z:$work/$item.ref.bmp" "$face" 134 9 "$background" "$text" 2>"$work/$item.probe"
  probe_status=$?
  set -e
  [ "$probe_status" = 0 ] || fail "the reference font cannot draw '$text' ($(cat "$work/$item.probe"))"
  convert "$work/$item.ref.bmp" "$work/$item.ref.png"
  # The number of differing pixels where the reference fits best (compare gives up with a message
  # instead when nothing comes close).
  found=$(compare -metric AE -subimage-search "$work/$item.png" "$work/$item.ref.png" null: 2>&1) || true
  [ "${found%% *}" = 0 ] || fail "$item does not show '$text' on the display (compare: $found)"
  checked=$((checked + 1))
done
echo "cn: the $checked texts checked show in Chinese"

# The camera's Chinese name reaches the list as Chinese (GB2312 in the Chinese edition).
python3 - "$work/list_cn.txt" "$name_utf8" <<'PY' || fail "the camera's Chinese name is not in the list"
import sys
rows = open(sys.argv[1], "rb").read().split(b"\n")
names = [r.split(b"\t")[1].decode("gb2312", "replace") for r in rows if r.count(b"\t") == 3]
assert sys.argv[2] in names, names
PY
echo "wendle_display: passed; pictures in $shots/wendle_display_en.png and wendle_display_cn.png"
