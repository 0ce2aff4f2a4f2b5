#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: build it with CPack, unpack it into a scratch root, and run the
# station from there: --help, a short headless session, and the manual page; and what
# Debian asks of a package: its description, a machine-readable copyright, a manual page
# compressed with gzip -9n.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/torvak_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in console-data libsdl2 libpng zlib1g; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# The description names every way to wire a radio, not only the printer port.
description=$(dpkg-deb -f "$deb" Description)
for needed in "printer port" "sound card" "RTS or DTR" "Hamlib"; do
  grep -q "$needed" <<<"$description" || fail "the description does not name $needed: $description"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
doc=usr/share/doc/torvak
for file in usr/bin/torvak usr/share/man/man1/torvak.1.gz usr/share/applications/torvak.desktop \
            usr/share/icons/hicolor/scalable/apps/torvak.svg $doc/README.md $doc/copyright \
            $doc/docs/user-guide.md $doc/docs/headless.md $doc/docs/deviations.md \
            $doc/docs/measurements.md $doc/docs/images/receiving.png; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
[ ! -e "$root/usr/share/man/man1/torvak.1" ] || fail "the manual page is also there uncompressed"
torvak="$root/usr/bin/torvak"

# copyright in the machine-readable format: its header, and every file under one licence,
# GPL-3 or later, with the text's place on Debian systems.
copyright="$root/$doc/copyright"
head -1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "copyright does not start with the format line: $(head -1 "$copyright")"
grep -qx "Files: \*" "$copyright" || fail "copyright has no Files: * paragraph"
grep -q "^Copyright: [0-9]" "$copyright" || fail "copyright has no Copyright field"
[ "$(grep -c "^License: GPL-3+$" "$copyright")" -eq 2 ] ||
  fail "copyright does not name GPL-3+ for the files and give its text"
grep -q "/usr/share/common-licenses/GPL-3" "$copyright" || fail "copyright does not point to GPL-3"

# gzip -9n: best compression (XFL 2), no file name (FLG bit 3) and no time stamp in the header.
man_page="$root/usr/share/man/man1/torvak.1.gz"
gzip -t "$man_page" || fail "the manual page is not whole gzip"
read -r -a header < <(od -An -tu1 -N10 "$man_page")
[ "${header[0]} ${header[1]}" = "31 139" ] || fail "the manual page is not gzip"
[ $((header[3] & 8)) -eq 0 ] || fail "the manual page's gzip header holds a file name"
[ "${header[4]}${header[5]}${header[6]}${header[7]}" = "0000" ] ||
  fail "the manual page's gzip header holds a time stamp"
[ "${header[8]}" -eq 2 ] || fail "the manual page is not compressed with -9"

"$torvak" --help > "$work/help.txt" || fail "--help"
# Every option the program knows is in its manual page.
zcat "$man_page" > "$work/torvak.1"
for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$work/torvak.1" || fail "the manual page lacks $option"
done

mkdir "$work/session"
cd "$work/session"
printf 'wait 1.5\nkey 1 ENTER\nwait 1\nscreen station.txt\nkey ESC 4 ENTER\n' > session.txt
"$torvak" --headless --script session.txt || fail "the headless session"
grep -q "F1" station.txt || fail "the station screen: $(head -c 300 station.txt)"
[ -f Torvak.ini ] || fail "no settings written"

MANWIDTH=80 man -l "$man_page" > "$work/man.txt" 2> "$work/man.err" ||
  fail "man -l: $(cat "$work/man.err")"
grep -q "PRINTER PORT WIRING" "$work/man.txt" || fail "the manual page did not render"
[ ! -s "$work/man.err" ] || fail "man -l warned: $(cat "$work/man.err")"
echo "the package installs and runs"
