#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A headless run stopped by a quit signal in the middle of a transmission leaves the way
# the script's end does (the timer put back, the line in receive, the settings saved),
# and its status says that the script was cut short: 128 + the signal's number.
# Usage: quit_signals.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
# shellcheck source=../host/live/live_session.sh
source "$2/../host/live/live_session.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A transmission far longer than the test: the run only ends by the signal.
printf 'wait 1.5\nkey 1 ENTER\nwait 1\ntype EEE\nkey F2\nwait 100000\n' > "$work/send.txt"

run_case() {
  local signal=$1 dir="$work/$1"
  mkdir "$dir" && cd "$dir"
  fail() { echo "SIG$signal: $*" >&2; exit 1; }
  # A command started in the background by a script ignores SIGINT and SIGQUIT, and the
  # station leaves ignored signals ignored: they are given back their default here.
  env --default-signal=INT,QUIT "$torvak" --headless --script ../send.txt --port-log ports.log \
    2> stderr.txt &
  local pid=$! tenths=100
  until grep -q " 378 F6$" ports.log 2> /dev/null; do
    sleep 0.1
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || { kill -KILL "$pid"; fail "the carrier was never keyed"; }
  done
  kill "-$signal" "$pid"
  wait_bounded "$pid" 20
  local status=$waited_status
  [ "$status" -ne 137 ] || fail "the run did not end"
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "status $status: $(cat stderr.txt)"
  grep -q "SIG$signal: the script was stopped" stderr.txt || fail "no message: $(cat stderr.txt)"
  [ -f Torvak.ini ] || fail "no settings saved"
  [ "$(awk '$2 == "378" { v = $3 } END { print v }' ports.log)" = "F9" ] ||
    fail "the line was not left in receive"
  [ "$(grep -e " 43 " -e " 40 " ports.log | tail -3 | cut -d' ' -f2- | tr '\n' ' ')" = \
    "43 34 40 00 40 00 " ] || fail "the tick timer was not put back"
}

pids=()
for signal in HUP QUIT INT TERM; do
  (run_case "$signal") &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ] || exit 1
echo "each quit signal left the headless station the clean way"
