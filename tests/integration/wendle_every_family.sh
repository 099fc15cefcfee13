#!/usr/bin/env bash
# Wendle under Wine in the private network with one simulated device of every family: families 0 to 8
# and 999, family 4 through the stand-in search library beside the program. See
# wendle_every_family.py for what is run and checked.
# Usage: wendle_every_family.sh WENDLE_EXE SORREL_DLL [SCREENSHOT_DIR [PRINT_ADAPTERS_EXE]]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${NETNS_PC:-}" ]; then
  export CAMTOOLS_BUILD=${WENDLE_NETNS_BUILD:-${CAMTOOLS_BUILD:-$here/build}}
  exec "$here/scripts/netns" --wine --computer 10.77.0.1/24 \
    --device sq=10.77.0.30/24 --device cam=10.77.0.20/24 --device imagia=10.77.0.11/24 \
    --device tolva=10.77.0.17/24 --device tolvacam=10.77.0.19/24 --device uicam=10.77.0.13/24 \
    --device ctp=10.77.0.15/24 --device hds=10.77.0.16/24 --device hdsmute=10.77.0.26/24 \
    --device tenten=10.77.0.18/24 \
    -- "$0" "$@"
fi

exec python3 "$(dirname "$0")/wendle_every_family.py" "$@"
