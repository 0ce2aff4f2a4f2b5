#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulated band in headless runs of the executable: the demo script hears calls and
# an answer to its CQ, --band-seed repeats a band and another seed gives another, the
# band stays off unless asked for, and bad band options are refused.
# Usage: band_session.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
# run NAME SCRIPT [OPTIONS...]: a headless run in directory NAME.
run() {
  local name=$1 script=$2
  shift 2
  mkdir "$name"
  (cd "$name" && "$torvak" --headless --script "$script" --port-log ports.log "$@") ||
    fail "run $name ended with status $?"
}
# Captured samples at full level (the on/off detector's or a strong converter's).
loud() { od -An -v -tu1 "$1" | tr -s ' ' '\n' | awk '$1 > 150' | wc -l; }

run seven "$dir/band_demo.txt" --band-seed 7
run again "$dir/band_demo.txt" --band-seed 7
run eight "$dir/band_demo.txt" --band-seed 8
for f in HELLRX1.HRX ports.log band.png; do
  cmp -s "seven/$f" "again/$f" || fail "the same seed gave another $f"
done
! cmp -s seven/HELLRX1.HRX eight/HELLRX1.HRX || fail "another seed gave the same band"
[ "$(loud seven/HELLRX1.HRX)" -gt 2000 ] || fail "the band was not heard"

# Without radio band on the port stays silent; --band on starts the band with the run.
printf 'wait 1.5\nkey 1 ENTER\nkey F11\nwait 30\nkey F11\nkey ESC 4 ENTER\n' > quiet.txt
run silent "$work/quiet.txt"
run on "$work/quiet.txt" --band on
[ "$(loud silent/HELLRX1.HRX)" -eq 0 ] || fail "a headless run heard a band it did not ask for"
[ "$(loud on/HELLRX1.HRX)" -gt 500 ] || fail "--band on heard nothing"

status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }
for bad in "--band maybe" "--band" "--band-seed -1" "--band-seed 18446744073709551616" \
           "--band-seed 7x" "--band off --parport /dev/parport0" \
           "--band-seed 3 --parport /dev/parport0"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" $bad)" -eq 2 ] || fail "'$bad' is not refused with status 2"
  grep -q -- "--band" err.txt || fail "'$bad' gives no message about it: $(cat err.txt)"
done

echo "the band is heard, repeats by its seed and is off unless asked for"
