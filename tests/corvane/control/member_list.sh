#!/usr/bin/env bash
# The README's list of the control's members is the one the build wrote from the type library.
# Usage: member_list.sh README GENERATED
set -u
readme=$1 generated=$2
listed=$(sed -n '/<!-- corvane-members:begin -->/,/<!-- corvane-members:end -->/p' "$readme" | sed '1d;$d')
if [ "$listed" != "$(cat "$generated")" ]; then
  echo "FAILED: the README's member list differs from $generated; copy that file between the markers:" >&2
  diff <(echo "$listed") "$generated" | head -40 >&2
  exit 1
fi
echo "member list: $(echo "$listed" | wc -l) lines, as the type library declares them"
