#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The station's own transmission, written by its audio transmitter at 48 kHz in two
# Hell modes, read back as text with --read; and the capture a station run makes of it.
# Usage: read_own_transmission.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

text="CQ CQ DE TORVAK TORVAK PSE K"
printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\ntype %s\nkey F2\nwait 14\nkey F1\nwait 0.3\nkey ESC 4 ENTER\n' \
  "$text" > tx.txt
"$torvak" --headless --script tx.txt --tx-audio sent.wav > out.txt 2> err.txt ||
  fail "transmitting: $(cat err.txt)"
got=$("$torvak" --read sent.wav) || fail "--read: status $?"
[ "$got" = "1000 $text" ] || fail "read \"$got\""

rm -f Torvak.ini
"$torvak" --headless --script tx.txt --tx-audio x5.wav --mode x5 --tone 1300 > out.txt 2> err.txt ||
  fail "transmitting Hell X5: $(cat err.txt)"
got=$("$torvak" --read x5.wav --mode x5) || fail "--read --mode x5: status $?"
[ "$got" = "1300 $text" ] || fail "Hell X5 read \"$got\""

# Heard back by a station run and captured: the capture's grey bytes read as the text.
rm -f Torvak.ini
printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\nkey F11\nwait 15\nkey F11\nwait 0.2\nkey ESC 4 ENTER\n' > rx.txt
"$torvak" --headless --script rx.txt --rx-audio sent.wav > out.txt 2> err.txt ||
  fail "receiving: $(cat err.txt)"
got=$("$torvak" --read HELLRX1.HRX) || fail "--read HELLRX1.HRX: status $?"
[ "$got" = "$text" ] || fail "the capture read \"$got\""
echo "the station's own transmission reads back as its text"
