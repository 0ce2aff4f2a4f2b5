#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A user walks the start menu, the three help pages and leaves: screens as expected,
# the printer port and the timer untouched, the settings written, status 0.
# Usage: menu_help_exit.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
expected=$(realpath "$2")/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

same_screen() {  # actual expected
  diff -u "$2" "$1" >&2 || fail "$1 differs from $(basename "$2")"
}

cat > walk.txt <<'SCRIPT'
# Start-up shows the port address for a second, then the menu.
wait 0.5
screen start.txt
wait 1
screen menu.txt
# Item 3: three pages, each left by any key (a letter, an extended key, ESC).
key 3 ENTER
wait 0.2
screen help1.txt
key x
wait 0.2
screen help2.txt
key F1
wait 0.2
screen help3.txt
screenshot help3.png
key ESC
wait 0.2
screen back.txt
# Item 4 leaves; the program ends the run by itself.
key 4 ENTER
wait 5
screen never.txt
SCRIPT

status=0
"$torvak" --headless --script walk.txt --port-log ports.log 2> stderr.txt || status=$?
[ "$status" -eq 0 ] || { cat stderr.txt >&2; fail "exit status $status"; }
[ -s stderr.txt ] && { cat stderr.txt >&2; fail "unexpected messages on stderr"; }

same_screen start.txt "$expected/start.txt"
same_screen help1.txt "$expected/help1.txt"
same_screen help2.txt "$expected/help2.txt"
same_screen help3.txt "$expected/help3.txt"

# The menu, compared cell by cell except the identification text on row 5, which
# only has to start at column 35 inside the box.
for menu in menu.txt back.txt; do
  same_screen <(sed 5d "$menu") <(sed 5d "$expected/menu.txt")
  row5=$(sed -n 5p "$menu")
  [[ "$row5" =~ ^║\ {33}[^\ ].*║$ ]] || fail "$menu row 5: '$row5'"
done
# The ESC that left page 3 did not reach the menu's input field.
cmp -s menu.txt back.txt || fail "the menu after the help pages differs from the first one"

# The program left by itself at item 4: nothing after that ran.
[ ! -e never.txt ] || fail "the script ran on after the program had ended"
[ -f Torvak.ini ] || fail "no Torvak.ini written at exit"
[ "$(wc -l < Torvak.ini)" -eq 30 ] || fail "Torvak.ini has $(wc -l < Torvak.ini) lines, not 30"

# A PNG of the text screen, 640 x 400.
[ "$(od -An -tx1 -N8 help3.png | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "help3.png is no PNG"
[ "$(od -An -tx1 -j16 -N8 help3.png | tr -d ' \n')" = "0000028000000190" ] ||
  fail "help3.png is not 640 x 400"

# Start-up, menu and help pages leave the printer port and the interval timer alone.
while read -r cycles port value; do
  [[ "$cycles" =~ ^[0-9]+$ && "$port" =~ ^[0-9A-F]+$ && "$value" =~ ^[0-9A-F]{2}$ ]] ||
    fail "bad port log line: $cycles $port $value"
  case $port in
    378|379|37A|40|42|43|61) fail "port $port written at $cycles outside a station run" ;;
  esac
done < ports.log

echo "menu, help and exit as expected"
