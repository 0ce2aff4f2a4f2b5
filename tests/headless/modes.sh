#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --mode in a headless run: the program keys at the mode's symbol rate (counter 0's
# divisor in the port log) while Torvak.ini keeps the user's own (unless --mode-save);
# an FSK-Hell transmission written with --tx-audio is heard back with --rx-audio; and
# the combinations --mode cannot go with are refused.
# Usage: modes.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }
# Counter 0's divisor as the station run programmed it: the two bytes after 34h to 43h.
divisor() { awk '$2 == "43" && $3 == "34" { getline a; getline b; split(a, x); split(b, y);
                 print y[3] x[3]; exit }' "$1"; }

printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\nkey F9\nkey ESC 4 ENTER\n' > run.txt
printf 'Videomode    (0-3):  0 \r\nSymbolrate 8.163ms:  8.2 \r\nResolution   (1-4):  3 \r\n' > user.ini

cp user.ini Torvak.ini
[ "$(status_of "$torvak" --headless --script run.txt --port-log plain.log)" -eq 0 ] ||
  fail "plain run: $(cat err.txt)"
cp Torvak.ini plain.ini
for case in "x9 021D" "x5 03CE" "slow 32BB" "feld 0657" "fsk105 0657"; do
  set -- $case
  cp user.ini Torvak.ini
  [ "$(status_of "$torvak" --headless --script run.txt --mode "$1" --port-log "$1.log")" -eq 0 ] ||
    fail "--mode $1: $(cat err.txt)"
  [ "$(divisor "$1.log")" = "$2" ] || fail "--mode $1 keys with divisor $(divisor "$1.log"), not $2"
  cmp -s Torvak.ini plain.ini || fail "--mode $1 changed Torvak.ini: $(head -3 Torvak.ini)"
done
[ "$(divisor plain.log)" = "065E" ] || fail "the plain run's divisor is $(divisor plain.log)"

cp user.ini Torvak.ini
[ "$(status_of "$torvak" --headless --script run.txt --mode x9 --mode-save)" -eq 0 ] ||
  fail "--mode-save: $(cat err.txt)"
grep -q "^Symbolrate 8.163ms:  0.908000 " Torvak.ini || fail "--mode-save: $(sed -n 2p Torvak.ini)"
grep -q "^Resolution   (1-4):  1 " Torvak.ini || fail "--mode-save: $(sed -n 3p Torvak.ini)"

# FSK-Hell 245 through sound files: the capture shows the keying.
rm -f Torvak.ini
printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\ntype CQ DE TORVAK\nkey F2\nwait 5\nkey F1\nwait 0.3\nkey ESC 4 ENTER\n' > tx.txt
[ "$(status_of "$torvak" --headless --script tx.txt --mode fsk245 --tx-audio sent.wav)" -eq 0 ] ||
  fail "fsk245 transmitting: $(cat err.txt)"
printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\nkey F11\nwait 7\nkey F11\nwait 0.2\nkey ESC 4 ENTER\n' > rx.txt
[ "$(status_of "$torvak" --headless --script rx.txt --mode fsk245 --rx-audio sent.wav)" -eq 0 ] ||
  fail "fsk245 receiving: $(cat err.txt)"
# Keyed: a run of the tone reads about 250 (255 at its level, less the band's floor), a
# single dot, smoothed by the filter, about 220.
full=$(od -An -v -tu1 HELLRX1.HRX | tr -s ' ' '\n' | awk '$1 >= 200' | grep -c . || true)
[ "$full" -gt 300 ] || fail "the FSK capture shows no keying ($full strongly keyed bytes)"

for bad in "--mode hell80" "--mode-save" "--shift 100" "--mode x9 --render a b" \
           "--rx-audio x.wav --tone 120 --shift 100" "--tx-audio x.wav --shift 1001"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" --headless --script run.txt $bad)" -eq 2 ] ||
    fail "'$bad' is not refused with status 2"
  [ -s err.txt ] || fail "'$bad' gives no message"
done
echo "modes as expected"
