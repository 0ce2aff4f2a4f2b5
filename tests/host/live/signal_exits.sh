#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every signal that can end a live run, sent in the middle of a Hell transmission (the
# real binary in a window on a virtual display, keys through xdotool, with a port log):
# quit signals leave the clean way (status 0, settings saved, the timer put back and the
# line in receive); fatal signals put the line in receive, note it as the port log's
# last write, and kill the process by the same signal.
# Usage: signal_exits.sh TORVAK_BINARY
set -euo pipefail
torvak=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=live_session.sh
source "$here/live_session.sh"
work=$(mktemp -d)
trap 'stop_display; rm -rf "$work"' EXIT
ulimit -c 0
# SDL's software renderer: the display library's OpenGL on the CPU (Mesa) has data races
# of its own that ThreadSanitizer reports, and nothing here is about drawing.
export SDL_RENDER_DRIVER=software
# Leaks at exit are the offscreen run's to find: the X11 client libraries that SDL loads
# are unloaded again by then, so what they leave cannot be told apart by name.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

# run_case SIGNAL: one live run, sent SIGNAL; prints a failure, if any, to its fail.txt.
run_case() {
  local signal=$1 dir="$work/$1"
  mkdir "$dir" && cd "$dir"
  fail() { echo "SIG$signal: $*" > fail.txt; kill -KILL "$station_pid" 2> /dev/null; stop_display; exit 1; }
  printf 'CQ CQ CQ DE TORVAK TORVAK TORVAK TEST TEST PSE K\r\n' > HELLMSG1.TXT
  start_display || fail "no display"
  # Started in the background by a script, it would ignore SIGINT and SIGQUIT (and the
  # station leaves ignored signals ignored): they are given back their default here.
  start_station env --default-signal=INT,QUIT "$torvak" --port-log ports.log || fail "the station did not start"
  start_hell_transmission || fail "no transmission: $(cat err.txt)"
  sleep 0.3
  kill "-$signal" "$station_pid"
  wait_bounded "$station_pid" 20
  local status=$waited_status
  [ "$status" -ne 137 ] || fail "the run did not end"
  stop_display
  local last_lpt
  last_lpt=$(awk '$2 == "378" { v = $3 } END { print v }' ports.log)
  [ "$last_lpt" = "F9" ] || fail "the line was left at $last_lpt"
  case $signal in
    HUP | QUIT | INT | TERM)
      [ "$status" -eq 0 ] || fail "status $status: $(cat err.txt)"
      [ -f Torvak.ini ] || fail "no settings saved"
      [ "$(grep -e " 43 " -e " 40 " ports.log | tail -3 | cut -d' ' -f2- | tr '\n' ' ')" = \
        "43 34 40 00 40 00 " ] || fail "the tick timer was not put back"
      ;;
    *)
      [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "status $status, not killed by it"
      [ "$(tail -1 ports.log | cut -d' ' -f2-)" = "378 F9" ] ||
        fail "the log does not end with the line put in receive: $(tail -2 ports.log)"
      # The note is stamped with the clock, after every write before it.
      sort -s -n -c -k1,1 ports.log 2> /dev/null || fail "the log's stamps go back in time"
      ;;
  esac
  [ -s ports.log ] && ! grep -q "Sanitizer\|runtime error" err.txt || fail "$(cat err.txt)"
}

signals=(${ONLY:-HUP QUIT INT TERM SEGV BUS ILL FPE ABRT})
pids=()
for signal in "${signals[@]}"; do
  # The shell's own notes of children killed by signals go to a file: failures are in
  # each case's fail.txt.
  (run_case "$signal") 2>> "$work/shell.txt" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for file in "$work"/*/fail.txt; do [ -f "$file" ] && cat "$file" >&2; done
[ "$failed" -eq 0 ] || exit 1
echo "every signal in the middle of a transmission left the line in receive"
