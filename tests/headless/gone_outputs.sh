#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Outputs that go away or stall under a headless run: a port log into a pipe whose
# reader leaves, a port log into a FIFO whose reader never reads (then SIGTERM), and a
# rigctld killed or stopped while the rig is keyed (then SIGTERM). Each is reported once
# and the run ends by its documented status: 1 for a failed output, 128 + the signal for
# a quit; never death by SIGPIPE, never a run that outlives its quit.
# Usage: gone_outputs.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
# shellcheck source=../host/live/live_session.sh
source "$2/../host/live/live_session.sh"
work=$(mktemp -d)
rigctld_pid=""
reader_pid=""
cleanup() {
  [ -n "$rigctld_pid" ] && kill "$rigctld_pid" 2> /dev/null
  [ -n "$reader_pid" ] && kill "$reader_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'wait 1.5\nkey 1 ENTER\ntype CQ DE TORVAK\nkey F2\nwait 3\nkey F1\nwait 0.5\nkey ESC 4 ENTER\n' > beacon.txt
printf 'wait 1.5\nkey 1 ENTER\nwait 1\ntype EEE\nkey F2\nwait 100000\n' > long.txt

# The reader takes 100 bytes and leaves: the rest of the log fails with EPIPE.
set +e
"$torvak" --headless --script beacon.txt --port-log /dev/stdout 2> err.txt | head -c 100 > /dev/null
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 1 ] || fail "a port log whose reader left: status $status"
[ "$(cat err.txt)" = "torvak: the port log /dev/stdout could not be written completely" ] ||
  fail "a port log whose reader left: '$(cat err.txt)'"

# A reader that never reads: the run waits for it, until SIGTERM.
mkfifo stalled
sleep 300 < stalled &
reader_pid=$!
"$torvak" --headless --script long.txt --port-log stalled 2> err.txt &
run=$!
for _ in $(seq 100); do
  [ "$(cut -d' ' -f3 /proc/$run/stat)" = S ] && grep -q anon_pipe_write "/proc/$run/wchan" 2> /dev/null &&
    break
  sleep 0.05
done
kill -TERM "$run"
wait_bounded "$run" 10
[ "$waited_status" -eq 143 ] || fail "SIGTERM with a stalled port log: status $waited_status"
[ "$(head -1 err.txt)" = "torvak: the port log stalled could not be written completely" ] ||
  fail "SIGTERM with a stalled port log: '$(cat err.txt)'"
kill "$reader_pid"
reader_pid=""

# A rigctld killed while the rig is keyed, on a port found free.
start_rigctld() {
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  rigctld -m 1 -P RIG -T 127.0.0.1 -t "$port" > /dev/null 2>&1 &
  rigctld_pid=$!
  for _ in $(seq 200); do rigctl -m 2 -r "127.0.0.1:$port" t > /dev/null 2>&1 && return; sleep 0.05; done
  fail "rigctld did not start"
}
kill_rigctld_once_keyed() {
  for _ in $(seq 400); do [ "$(rigctl -m 2 -r "127.0.0.1:$port" t 2> /dev/null)" = 1 ] && break; sleep 0.02; done
  kill -KILL "$rigctld_pid"
  wait "$rigctld_pid" 2> /dev/null || true
  rigctld_pid=""
}
lost="torvak: the rig (Hamlib model 2 at 127.0.0.1:PORT) stopped answering (IO error) when asked"
start_rigctld
"$torvak" --headless --script long.txt --rig 2 --rig-port "127.0.0.1:$port" --ptt rig 2> err.txt &
run=$!
kill_rigctld_once_keyed
kill -TERM "$run"
wait_bounded "$run" 20
# The quit's status: the release found no rigctld, and Hamlib's close wrote into its
# dead socket.
[ "$waited_status" -eq 143 ] || fail "rigctld killed, then SIGTERM: status $waited_status"
[ "$(grep -c "stopped answering" err.txt)" -eq 1 ] &&
  grep -q "^${lost//PORT/$port} to return to receive" err.txt ||
  fail "rigctld killed, then SIGTERM: '$(cat err.txt)'"

# A rigctld that keeps its connection but answers nothing (stopped) while the rig is
# keyed: the quit does not wait out Hamlib's time-outs; the station leaves the rig to its
# keying guard.
start_rigctld
"$torvak" --headless --script long.txt --rig 2 --rig-port "127.0.0.1:$port" --ptt rig 2> err.txt &
run=$!
for _ in $(seq 400); do [ "$(rigctl -m 2 -r "127.0.0.1:$port" t 2> /dev/null)" = 1 ] && break; sleep 0.02; done
kill -STOP "$rigctld_pid"
kill -TERM "$run"
wait_bounded "$run" 10
kill -CONT "$rigctld_pid"
[ "$waited_status" -eq 143 ] || fail "rigctld stopped, then SIGTERM: status $waited_status: $(cat err.txt)"
for _ in $(seq 100); do [ "$(rigctl -m 2 -r "127.0.0.1:$port" t 2> /dev/null)" = 0 ] && break; sleep 0.05; done
[ "$(rigctl -m 2 -r "127.0.0.1:$port" t 2> /dev/null)" = 0 ] || fail "rigctld stopped: PTT left keyed"

echo "outputs that went away were reported once, and each run ended by its status"
