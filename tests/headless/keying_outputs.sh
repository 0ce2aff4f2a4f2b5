#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keying options of the executable: refused combinations, devices that cannot be
# had, and a headless Hell transmission keying the PTT of Hamlib's dummy rig behind a
# rigctld, ended by its script and by SIGTERM, with the PTT released both times.
# Usage: keying_outputs.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
rigctld_pid=""
cleanup() {
  [ -n "$rigctld_pid" ] && kill "$rigctld_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }

"$torvak" --help > help.txt
for word in --ptt --key --rig --rig-port; do
  grep -q -- "$word" help.txt || fail "--help does not list $word"
done

printf 'wait 0.5\n' > short.txt
for bad in "--ptt rig" "--rig 2" "--rig-port 127.0.0.1:4532 --ptt rts:/dev/x" "--ptt cts:/dev/x" \
           "--ptt rts:" "--key rig" "--rig 0 --ptt rig" "--rig two --ptt rig" \
           "--ptt rts:/dev/x --key rts:/dev/x"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" --headless --script short.txt $bad)" -eq 2 ] ||
    fail "'$bad' is not refused with status 2"
  [ -s err.txt ] || fail "'$bad' gives no message"
done

# Devices that cannot be had end the run before it starts, with one message.
expect_refused() {
  local message=$1; shift
  [ "$(status_of "$torvak" --headless --script short.txt "$@")" -eq 1 ] || fail "$* ran"
  [ "$(cat err.txt)" = "torvak: $message" ] || fail "$*: '$(cat err.txt)'"
  [ ! -e Torvak.ini ] || fail "$*: the program ran"
}
expect_refused "--ptt rts:/dev/null: /dev/null is not a serial port (it has no RTS and DTR lines)" \
  --ptt rts:/dev/null
expect_refused "--key dtr:/dev/torvak-none: no serial device /dev/torvak-none (is the adapter plugged in?)" \
  --key dtr:/dev/torvak-none
expect_refused "cannot reach the rig (Hamlib model 2 at 127.0.0.1:1): IO error; is rigctld running there?" \
  --rig 2 --rig-port 127.0.0.1:1 --ptt rig

# A rigctld with Hamlib's dummy rig on a port found free.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rigctld -m 1 -P RIG -T 127.0.0.1 -t "$port" -vvvv > rigctld.log 2>&1 &
rigctld_pid=$!
ptt() { rigctl -m 2 -r "127.0.0.1:$port" t 2>/dev/null; }
for _ in $(seq 200); do ptt > /dev/null && break; sleep 0.05; done
[ "$(ptt)" = 0 ] || fail "rigctld did not start on port $port"
rig=(--rig 2 --rig-port "127.0.0.1:$port" --ptt rig)

# A scripted beacon: a Hell transmission, then the end of the script.
printf 'wait 1.5\nkey 1 ENTER\ntype CQ DE TORVAK\nkey F2\nwait 3\nkey F1\nwait 0.5\nkey ESC 4 ENTER\n' > beacon.txt
s=$(status_of "$torvak" --headless --script beacon.txt "${rig[@]}")
[ "$s" -eq 0 ] || fail "the beacon run: status $s: $(cat err.txt)"
[ ! -s err.txt ] || fail "the beacon run said: $(cat err.txt)"
[ "$(grep -c 'rigctl_set_ptt: ptt=1' rigctld.log)" -eq 1 ] || fail "PTT was not keyed once"
[ "$(ptt)" = 0 ] || fail "PTT left keyed by the beacon"

# SIGTERM while transmitting: the program leaves the clean way and the PTT is released.
rm -f Torvak.ini
printf 'wait 1.5\nkey 1 ENTER\nkey F2\nwait 100000\n' > long.txt
"$torvak" --headless --script long.txt "${rig[@]}" 2> err.txt &
run=$!
for _ in $(seq 400); do [ "$(ptt)" = 1 ] && break; sleep 0.05; done
[ "$(ptt)" = 1 ] || fail "PTT never keyed in the long run"
kill -TERM "$run"
s=0; wait "$run" || s=$?
# 128 + 15: the script was cut short by the signal.
[ "$s" -eq 143 ] || fail "SIGTERM: status $s: $(cat err.txt)"
[ "$(ptt)" = 0 ] || fail "PTT left keyed after SIGTERM"
[ -f Torvak.ini ] || fail "no settings written after SIGTERM"

echo "keying options and the rig's PTT as expected"
