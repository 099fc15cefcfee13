#!/usr/bin/env bash
# regsvr32 registers Corvane.ocx and regsvr32 /u removes it again; the registry is checked after
# each step. Usage: registration.sh WINE_RUN OCX CHECK_EXE
set -u
run=$1 ocx=$2 check=$3
winpath="Z:${ocx//\//\\}"
"$run" regsvr32 /s "$winpath" || { echo "regsvr32 failed: $?"; exit 1; }
"$run" "$check" registered || exit 1
"$run" regsvr32 /u /s "$winpath" || { echo "regsvr32 /u failed: $?"; exit 1; }
"$run" "$check" unregistered || exit 1
# Leave the control registered for the other tests of this prefix.
"$run" regsvr32 /s "$winpath" || exit 1
echo "registration round trip passed"
