#!/usr/bin/env bash
# Wendle on a real display: both editions run under Wine's X11 driver on an Xvfb server, inside the
# private network next to a simulated "MO_I" camera with a Chinese name. The display itself is read
# back (ImageMagick's import of the X root window), not the program's own picture of its window:
#   - inside every group box the display shows the form's background colour (not black);
#   - in the Chinese edition labels and tabs show the Chinese texts of its table, decoded here with
#     Python's own GB2312 codec, and the name edit shows the camera's Chinese name: each text is
#     drawn for comparison by wendle_text_probe in the edition's font (which must have every glyph)
#     and found, pixel for pixel, where the program shows it; and the name reaches the list.
#   - the Chinese edition's real dialogs, shown by the system (no test hook answers them): the
#     firmware file dialog of an upgrade and the error box that follows its cancelling. Each is found
#     on the display (wendle_dialog_probe), read back and closed; its text (the file type, the
#     message) must show pixel for pixel as the probe draws it in the dialog's font, and the probe's
#     missing-glyph box (a code point no font has) must not show in it: without a font linked to
#     the dialog font the Chinese characters are drawn as such boxes.
# The pictures are left in SCREENSHOT_DIR as wendle_display_en.png, wendle_display_cn.png,
# wendle_file_dialog_cn.png and wendle_error_box_cn.png.
# Usage: wendle_display.sh SCRIPTED_EN SCRIPTED_CN TEXT_PROBE DIALOG_PROBE [SCREENSHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scripted_en=$1
scripted_cn=$2
probe=$3
dialog_probe=$4
shots=${5:-$PWD/screenshots}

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

# draw_and_find AREA NAME FACE CHARSET POINTS TEXT: the probe draws TEXT in that font on the area's
# commonest colour (the text's background) as $work/NAME.ref.png. Sets probe_status (4: the font
# lacks a glyph) and found: the number of differing pixels where the drawing fits the area best
# (compare prints a message instead when nothing comes close).
draw_and_find() {
  local area=$1 name=$2 face=$3 charset=$4 points=$5 text=$6 background
  background=$(convert "$area" -format %c histogram:info:- | sort -rn |
               sed -n '1s/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p')
  set +e
  inpc wine "$probe" "Z:$work/$name.ref.bmp" "$face" "$charset" "$points" "$background" "$text" 2>"$work/$name.probe"
  probe_status=$?
  set -e
  convert "$work/$name.ref.bmp" "$work/$name.ref.png" ||
    fail "the probe drew no '$text' ($(cat "$work/$name.probe"))"
  found=$(compare -metric AE -subimage-search "$area" "$work/$name.ref.png" null: 2>&1) || true
}

# run EDITION EXE: the program for a few ticks; the display is read once its layout is written. The
# wait lasts as long as the program runs (its time-out bounds it): on a loaded machine Wine's start
# alone can take much of a minute.
run() {
  local edition=$1 exe=$2 layout=$work/layout_$1.txt started=$SECONDS status=0
  inpc env NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_LOG="Z:$work/list_$edition.txt" \
    WENDLE_TEST_LAYOUT="Z:$layout" WENDLE_TEST_SCREENSHOT_TICK=3 WENDLE_TEST_QUIT_TICK=6 \
    timeout 150 wine "$exe" >"$work/wendle_$edition.out" 2>&1 &
  local pid=$!
  while [ ! -f "$layout" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  if [ ! -f "$layout" ]; then
    wait "$pid" || status=$?
    fail "$edition: the program ended with $status after $((SECONDS - started)) s and wrote no layout" \
      "($(cat "$work/wendle_$edition.out"))"
  fi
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

# No window manager runs on this display: Wine draws the frames and captions itself. Every Wine
# process of the session, the desktop's too, must start with that setting: the server is restarted.
# It is started in the foreground: it returns once the server listens, so that no Wine program below
# can start a server of its own first (Debian's starts one that is not persistent).
inpc wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 ||
  fail "the prefix's window frames could not be set"
inpc wineserver -k >/dev/null 2>&1 || true
inpc wineserver -p >/dev/null 2>&1 </dev/null || fail "the prefix's wineserver did not start"
inpc wine cmd /c exit >/dev/null 2>&1 </dev/null || true
run en "$scripted_en"
check_backgrounds en
run cn "$scripted_cn"
check_backgrounds cn

# The Chinese edition's texts as its table has them, decoded here with Python's own GB2312 codec:
# labels of the adapter box, the tabs, and the camera's name in the name edit.
table=$here/wendle/lang/StrResource_cn.ini
table_value() {
  python3 - "$table" "$1" "$2" <<'PY'
import sys
text = open(sys.argv[1], "rb").read().decode("gb2312")
section = None
for line in text.splitlines():
    line = line.strip()
    if line.startswith("[") and line.endswith("]"):
        section = line[1:-1].lower()
    elif section == sys.argv[2].lower() and "=" in line:
        key, value = line.split("=", 1)
        if key.strip().lower() == sys.argv[3].lower():
            print(value.strip())
            break
PY
}
caption() { table_value form_frmmain "$1.caption"; }
picture=$shots/wendle_display_cn.png
face=$(printf '\xe5\xae\x8b\xe4\xbd\x93')  # SimSun, the Chinese edition's font, size 9, GB2312 charset
checked=0
for item in lblCard Label7 Label9 Label10 Label12 tabGeneral tabOther edName; do
  if [ "$item" = edName ]; then text=$name_utf8; else text=$(caption "$item"); fi
  case "$text" in *[![:ascii:]]*) ;; *) fail "the expected text of $item is not Chinese: $text" ;; esac
  read -r _ _ x y w h < <(grep "^text $item " "$work/layout_cn.txt") || fail "no layout line for $item"
  convert "$picture" -crop "${w}x${h}+${x}+${y}" +repage "$work/$item.png"
  draw_and_find "$work/$item.png" "$item" "$face" 134 9 "$text"
  [ "$probe_status" = 0 ] || fail "the reference font cannot draw '$text' ($(cat "$work/$item.probe"))"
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
# The Chinese edition's real dialogs: the camera is upgraded with no file given, so the system's file
# dialog shows; it is cancelled, and the upgrade dialog's error box about the file shows.
inpc env NETNS_SUBNETS="$NETNS_SUBNETS" WENDLE_TEST_UPGRADES="4,CAMZH0000001,system,secret," \
  WENDLE_TEST_QUIT_TICK=6 timeout 150 wine "$scripted_cn" >"$work/wendle_dialogs.out" 2>&1 &
dialogs_pid=$!
missing=$(printf '\xcd\xb8')  # U+0378: no font has it, so the probe draws it as the missing-glyph box

# read_dialog KIND NAME TEXT FACE CHARSET POINTS [CAPTION]: the dialog of that kind is found on the
# display, pictured as SCREENSHOT_DIR/wendle_NAME_cn.png and closed; its text must be TEXT, shown as
# the probe draws it in that font, with no missing-glyph box in it. Its caption must be CAPTION, and
# the caption font must draw it without boxes (white on a shaded bar, it is not searched for).
read_dialog() {
  local kind=$1 name=$2 text=$3 face=$4 charset=$5 points=$6 caption=${7:-} x y w h says text_status
  inpc wine "$dialog_probe" "$kind" 2>&1 | tr -d '\r' >"$work/$name.where" ||
    fail "$name: no dialog showed ($(cat "$work/$name.where"); $(cat "$work/wendle_dialogs.out"))"
  sleep 1
  import -window root "$work/root_$name.png"
  inpc wine "$dialog_probe" "$kind" close >"$work/$name.close" 2>&1 ||
    fail "$name: the dialog could not be closed ($(cat "$work/$name.close"))"
  says=$(sed -n 's/^says //p' "$work/$name.where")
  [ "$says" = "$text" ] || fail "$name: the dialog says '$says', not '$text'"
  read -r _ x y w h < <(grep '^window ' "$work/$name.where")
  mkdir -p "$shots"
  convert "$work/root_$name.png" -crop "${w}x${h}+${x}+${y}" +repage "$shots/wendle_${name}_cn.png"
  read -r _ x y w h < <(grep '^text ' "$work/$name.where")
  convert "$work/root_$name.png" -crop "${w}x${h}+${x}+${y}" +repage "$work/$name.png"
  draw_and_find "$work/$name.png" "$name" "$face" "$charset" "$points" "$text"
  text_status=$probe_status
  [ "${found%% *}" = 0 ] || fail "$name: '$text' does not show as its font draws it (compare: $found)"
  draw_and_find "$work/$name.png" "${name}_missing" "$face" "$charset" "$points" "$missing"
  [ "$probe_status" = 4 ] || fail "$name: the probe's font has a glyph for U+0378 ($(cat "$work/${name}_missing.probe"))"
  [ "${found%% *}" != 0 ] || fail "$name: '$text' shows as missing-glyph boxes"
  [ "$text_status" = 0 ] || fail "$name: the dialog's font draws boxes for '$text' ($(cat "$work/$name.probe"))"
  if [ -n "$caption" ]; then
    says=$(sed -n 's/^caption //p' "$work/$name.where")
    [ "$says" = "$caption" ] || fail "$name: the dialog's caption is '$says', not '$caption'"
    inpc wine "$probe" "Z:$work/${name}_caption.bmp" "*caption" 0 0 ffffff "$caption" 2>"$work/${name}_caption.probe" ||
      fail "$name: the caption font draws boxes for '$caption' ($(cat "$work/${name}_caption.probe"))"
  fi
  echo "cn: the $name shows '$text' readable"
}

filter=$(table_value form_frmupgradesoft OpenDialog1.Filter)
read_dialog file file_dialog "${filter%%|*}" "MS Shell Dlg" 1 8
read_dialog message error_box "$(table_value strres IDS_ERRFILE)" "*message" 0 0 "$(table_value strres IDS_ERROR)"
wait "$dialogs_pid" || fail "the Wendle of the dialogs ended with $? ($(cat "$work/wendle_dialogs.out"))"
if grep -q "Unhandled" "$work/wendle_dialogs.out"; then fail "Wendle crashed"; fi
echo "wendle_display: passed; pictures in $shots: wendle_display_en.png, wendle_display_cn.png," \
  "wendle_file_dialog_cn.png, wendle_error_box_cn.png"
