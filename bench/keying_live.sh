#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Keying accuracy of a live station: a Hell transmission of SECONDS (default 60) in a
# window on a virtual display (Xvfb), keys sent with xdotool, the port log stamped with
# the host's clock, measured by keying_accuracy_tool.
#
#   bench/keying_live.sh [--seconds S] [--load] [--normal] [--keep-log FILE] [BUILD_DIR]
#
# --load keeps every core busy meanwhile (one busy loop a core, at normal priority);
# --normal runs the station without the rights to real-time priority and locked memory
# (as a user without them has it), even when started by root; --keep-log copies the
# port log to FILE.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=60 load=0 normal=0 keep="" build="$repo/build"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --load) load=1 ;;
    --normal) normal=1 ;;
    --keep-log) keep=$(realpath "$2"); shift ;;
    *) build=$(realpath "$1") ;;
  esac
  shift
done
# shellcheck source=../tests/host/live/live_session.sh
source "$repo/tests/host/live/live_session.sh"
work=$(mktemp -d)
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# About three characters a second: enough text for the whole measurement.
line="CQ CQ CQ DE TORVAK TORVAK TORVAK TEST TEST 1234567890 K"
for _ in $(seq $((seconds * 3 / ${#line} + 2))); do printf '%s\r\n' "$line"; done > HELLMSG1.TXT

if [ "$load" -eq 1 ]; then
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy+=($!)
  done
fi
launcher=()
[ "$normal" -eq 0 ] || launcher=(setpriv --bounding-set=-sys_nice,-ipc_lock --inh-caps=-sys_nice,-ipc_lock)
start_display
start_station "${launcher[@]}" "$build/src/app/torvak" --port-log ports.log
start_hell_transmission
sleep "$seconds"
kill -TERM "$station_pid"
wait_bounded "$station_pid" 20
[ -z "$keep" ] || cp ports.log "$keep"
"$build/bench/keying_accuracy_tool" ports.log
