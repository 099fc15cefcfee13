#!/usr/bin/env bash
# Says which devices the scripted Wendle listed, from the list file it writes (WENDLE_TEST_LOG):
# one sentence built from its "device" lines (device TAB Family TAB Mode TAB Name TAB IP TAB ...),
# one line per listed device. The file's other lines (tick, adapter, the list's rows, Applies) are
# not devices.
# Usage: wendle/main/demo_found.sh LIST_FILE   (a missing file: no device)
set -euo pipefail
found=()
if [ -f "${1:?usage: demo_found.sh LIST_FILE}" ]; then
  # awk keeps empty fields (a nameless device), which read with a TAB separator would fold.
  while IFS= read -r device; do
    found+=("$device")
  done < <(awk -F'\t' '$1 == "device" { printf "\"%s\" (type %s) at %s\n", $4, $3, $5 }' "$1")
fi
case ${#found[@]} in
  0) echo "Wendle found no device." ;;
  1) echo "Wendle found one device: ${found[0]}." ;;
  *) count=${#found[@]}
     last=${found[count-1]}
     list=$(printf '%s, ' "${found[@]:0:count-1}")
     echo "Wendle found $count devices: ${list%, } and $last." ;;
esac
