#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The executable's options and the ways a headless run ends: --help, bad options,
# script errors before anything runs, --lpt-base (none over the PC's own chips), and a
# script that ends first.
# Usage: host_options.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }
printf 'wait 0.5\nscreen start.txt\nwait 1\n' > short.txt

[ "$(status_of "$torvak" --help)" -eq 0 ] || fail "--help"
for word in --headless --script --port-log --lpt-base --parport --band --band-seed; do
  grep -q -- "$word" out.txt || fail "--help does not list $word"
done
# A two-value option reads as its two values (CLI11 would add " x 2").
grep -qE -- '--render CAPTURE OUT\.png +draw' out.txt ||
  fail "--help shows --render as: $(grep -- --render out.txt | head -1)"

for bad in "--bogus" "--headless" "--script x.txt" "--headless --script" \
           "--headless --script x.txt --lpt-base 37G" "--lpt-base 12345" \
           "--headless --script x.txt --parport /dev/parport0"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" $bad)" -eq 2 ] || fail "'$bad' is not refused with status 2"
  [ -s err.txt ] || fail "'$bad' gives no message"
done

# A printer port whose registers land on one of the PC's own chips would take the tick
# from the program: refused before anything runs, and every base beside them is taken.
for base in 1E 1F 20 21 3E 3F 40 41 42 43 5F 60 61; do
  [ "$(status_of "$torvak" --headless --script short.txt --lpt-base "$base")" -eq 2 ] ||
    fail "--lpt-base $base is not refused with status 2"
  grep -q "^torvak: --lpt-base: the printer port's registers .* would cover the" err.txt ||
    fail "--lpt-base $base: '$(cat err.txt)'"
done
for base in 1D 22 3D 44 5E 62; do
  [ "$(status_of "$torvak" --headless --script short.txt --lpt-base "$base")" -eq 0 ] ||
    fail "--lpt-base $base is refused: $(cat err.txt)"
done
rm -f Torvak.ini

# A script error stops the run before anything runs, naming its line.
printf 'wait 1\nscreen early.txt\nkey 4 ENTER\nkey NOSUCHKEY\n' > broken.txt
s=$(status_of "$torvak" --headless --script broken.txt)
[ "$s" -ne 0 ] || fail "a broken script ran with status 0"
grep -q "line 4" err.txt || fail "the error does not name line 4: $(cat err.txt)"
[ ! -e early.txt ] && [ ! -e Torvak.ini ] || fail "the broken script ran"

[ "$(status_of "$torvak" --headless --script missing.txt)" -ne 0 ] || fail "missing script"
# A directory given as the script is an unreadable script, not a crash.
mkdir adir
[ "$(status_of "$torvak" --headless --script adir)" -eq 1 ] || fail "a directory as the script"
grep -q "cannot read the script adir" err.txt || fail "no message for a directory: $(cat err.txt)"

# The port address the BIOS reports, and a script that ends while the menu waits: the
# program leaves the clean way (settings written) and the run ends with status 0.
s=$(status_of "$torvak" --headless --script short.txt --lpt-base 3BC)
[ "$s" -eq 0 ] || fail "status $s: $(cat err.txt)"
[ "$(sed -n 10p start.txt)" = "         LPT1 adres: 3bcH$(printf '%*s' 55 '')" ] ||
  fail "row 10: '$(sed -n 10p start.txt)'"
[ -f Torvak.ini ] || fail "no settings written when the script ended first"

echo "options and run endings as expected"
