#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A script that ends in the middle of a transmission ends the run the way a closed
# window does: the tick timer is put back, then the line goes to receive, the settings
# are written, and the run ends with status 0.
# Usage: station_script_end.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'wait 1.5\nkey 1 ENTER\nwait 1\ntype EEE\nkey F2\nwait 1.2\n' > send.txt
status=0
"$torvak" --headless --script send.txt --port-log ports.log 2> stderr.txt || status=$?
[ "$status" -eq 0 ] || { cat stderr.txt >&2; fail "exit status $status"; }
[ -f Torvak.ini ] || fail "no settings written"

# The carrier was keyed while the script ran.
grep -q " 378 F6$" ports.log || fail "the carrier was never keyed"

# After the last carrier: counter 0 back at the system's own rate (43h, then 40h low
# and high: divisor 0, that is 65536), and then the line in receive as the last byte on
# the printer port.
tail_log=$(awk '$2 == "378" && $3 == "F6" { n = NR } { line[NR] = $2 " " $3 }
                END { for (i = n + 1; i <= NR; i++) print line[i] }' ports.log |
           grep -v -e "^20 20$" -e "^43 04$" -e "^37[89] " -e "^61 " || true)
last_timer=$(printf '%s\n' "$tail_log" | grep -e "^43 " -e "^40 " | tail -3 | tr '\n' ' ')
[ "$last_timer" = "43 34 40 00 40 00 " ] ||
  fail "counter 0 not restored: '$last_timer'"
last_lpt=$(awk '$2 == "378" { v = $3 } END { print v }' ports.log)
[ "$last_lpt" = "F9" ] || fail "the line is left at $last_lpt, not F9 (receive)"
restore=$(grep -n " 43 34$" ports.log | tail -1 | cut -d: -f1)
receive=$(grep -n " 378 F9$" ports.log | tail -1 | cut -d: -f1)
[ "$restore" -lt "$receive" ] || fail "the line went to receive before the timer was put back"

echo "the script's end left the station the clean way"
