#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keying guard against real deaths of the real binary: in the middle of a Hell
# transmission the station is sent SIGSEGV, SIGABRT or SIGKILL (or SIGTERM, the clean
# way), with every kind of keying output keyed: serial PTT and key lines on a pty (their
# moves seen through tests/support/fake_devices.cpp), the PTT of Hamlib's dummy rig behind
# a rigctld of its own, and in the window a printer port (the same fake). After each
# death every output is back in receive and the guard has said so in one line; after
# SIGTERM the station released them itself and the guard said nothing.
# Usage: guard_deaths.sh TORVAK_BINARY FAKE_DEVICES_LIBRARY headless|window
set -euo pipefail
torvak=$(realpath "$1")
fake=$(realpath "$2")
mode=$3
here=$(dirname "$(realpath "$0")")
# shellcheck source=../live/live_session.sh
source "$here/../live/live_session.sh"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
ulimit -c 0
export SDL_RENDER_DRIVER=software
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# run_case SIGNAL SETUP: SETUP "serial" (PTT on RTS, key on DTR) or "rig" (the rig's PTT,
# key on DTR); prints a failure, if any, to the case's fail.txt.
run_case() {
  local signal=$1 setup=$2 dir="$work/$1-$2"
  mkdir -p "$dir/lines" && cd "$dir"
  local rigctld_pid="" pty_pid="" station_pid=""
  finish() {
    [ -n "$station_pid" ] && kill -KILL "$station_pid" 2> /dev/null
    [ -n "$rigctld_pid" ] && kill "$rigctld_pid" 2> /dev/null
    [ -n "$pty_pid" ] && kill "$pty_pid" 2> /dev/null
    stop_display
  }
  fail() { echo "$mode SIG$signal $setup: $*" > fail.txt; finish; exit 1; }

  # A pty whose slave stands for the serial port, held open by its master's holder.
  python3 -c 'import os, time; m, s = os.openpty(); print(os.ttyname(s), flush=True); time.sleep(300)' \
    > pty.txt &
  pty_pid=$!
  local tries
  for tries in $(seq 100); do [ -s pty.txt ] && break; sleep 0.05; done
  local pts
  pts=$(cat pty.txt)
  [ -n "$pts" ] || fail "no pty"
  local lines="lines/pts-${pts#/dev/pts/}"

  local port options=()
  if [ "$setup" = serial ]; then
    options=(--ptt "rts:$pts" --key "dtr:$pts")
  else
    port=$(free_port)
    rigctld -m 1 -P RIG -T 127.0.0.1 -t "$port" > /dev/null 2>&1 &
    rigctld_pid=$!
    for tries in $(seq 200); do rigctl -m 2 -r "127.0.0.1:$port" t > /dev/null 2>&1 && break; sleep 0.05; done
    options=(--rig 2 --rig-port "127.0.0.1:$port" --ptt rig --key "dtr:$pts")
  fi
  ptt() { rigctl -m 2 -r "127.0.0.1:$port" t 2> /dev/null; }
  line_state() { tail -1 "$lines" 2> /dev/null | cut -d' ' -f2-; }
  keyed() {
    if [ "$setup" = serial ]; then [ "$(line_state | cut -d' ' -f1)" = 1 ]; else [ "$(ptt)" = 1 ]; fi
  }
  released() {
    [ "$(line_state)" = "0 0" ] || return 1
    [ "$setup" = serial ] || [ "$(ptt)" = 0 ] || return 1
    [ "$mode" = headless ] || [ "$(tail -1 parport | cut -d' ' -f2)" = F9 ]
  }

  export TORVAK_FAKE_LINES="$dir/lines"
  if [ "$mode" = headless ]; then
    printf 'wait 1.5\nkey 1 ENTER\nwait 1\ntype EEE\nkey F2\nwait 100000\n' > send.txt
    env --default-signal=INT,QUIT LD_PRELOAD="$fake" "$torvak" --headless --script send.txt \
      --port-log ports.log "${options[@]}" > out.txt 2> err.txt &
    station_pid=$!
    wait_for_line " 378 F6$" ports.log 20 || fail "the carrier was never keyed: $(cat err.txt)"
  else
    : > parport
    export TORVAK_FAKE_PARPORT="$dir/parport"
    printf 'CQ CQ CQ DE TORVAK TORVAK TORVAK TEST TEST PSE K\r\n' > HELLMSG1.TXT
    start_display || fail "no display"
    start_station env --default-signal=INT,QUIT LD_PRELOAD="$fake" "$torvak" --port-log ports.log \
      --parport "$dir/parport" "${options[@]}" || fail "the station did not start: $(cat err.txt)"
    start_hell_transmission || fail "no transmission: $(cat err.txt)"
    [ "$(tail -1 parport | cut -d' ' -f2)" != F9 ] || fail "the printer port was not keyed"
  fi
  for tries in $(seq 100); do keyed && break; sleep 0.05; done
  keyed || fail "not keyed: lines '$(line_state)', PTT '$(ptt)': $(cat err.txt)"
  local guard_pid
  guard_pid=$(pgrep -P "$station_pid" -x torvak-guard) || fail "no keying guard"

  kill "-$signal" "$station_pid"
  wait_bounded "$station_pid" 20
  local status=$waited_status
  station_pid=""
  # The guard ends once it has released everything.
  for tries in $(seq 100); do
    [ -e "/proc/$guard_pid" ] && [ "$(cut -d' ' -f3 "/proc/$guard_pid/stat" 2> /dev/null)" != Z ] || break
    sleep 0.05
  done
  released || fail "left keyed: lines '$(line_state)', PTT '$(ptt)', port '$(tail -1 parport 2> /dev/null)'"
  local said="torvak: keying guard: the station ended without releasing its keying: "
  if [ "$mode" = window ]; then said+="the printer port put in receive (F9h), "; fi
  said+="RTS and DTR lowered"
  if [ "$setup" = rig ]; then said+=", the rig's PTT released"; fi
  case $signal in
    TERM)
      local clean=0
      [ "$mode" = window ] || clean=143
      [ "$status" -eq "$clean" ] || fail "status $status: $(cat err.txt)"
      ! grep -q "keying guard" err.txt || fail "the guard acted after a clean end: $(cat err.txt)"
      ;;
    *)
      [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "status $status: $(cat err.txt)"
      [ "$(grep -c "keying guard" err.txt)" -eq 1 ] && grep -qxF "$said" err.txt ||
        fail "the guard said: '$(cat err.txt)'"
      ;;
  esac
  ! grep -q "Sanitizer\|runtime error" err.txt || fail "$(cat err.txt)"
  finish
}

pids=()
for signal in SEGV ABRT KILL TERM; do
  for setup in serial rig; do
    (run_case "$signal" "$setup") 2>> "$work/shell.txt" &
    pids+=($!)
  done
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for file in "$work"/*/fail.txt; do [ -f "$file" ] && cat "$file" >&2; done
[ "$failed" -eq 0 ] || { cat "$work/shell.txt" >&2; exit 1; }
echo "every death of the $mode station left its keying released"
