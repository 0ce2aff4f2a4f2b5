#!/usr/bin/env bash
# The Debian package: build it with CPack, unpack it into a scratch root, and run the
# station from there: --help, a short headless session, and the manual page.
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

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/torvak usr/share/man/man1/torvak.1 usr/share/applications/torvak.desktop \
            usr/share/icons/hicolor/scalable/apps/torvak.svg usr/share/doc/torvak/README.md; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
torvak="$root/usr/bin/torvak"

"$torvak" --help > "$work/help.txt" || fail "--help"
# Every option the program knows is in its manual page.
for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/help.txt" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$root/usr/share/man/man1/torvak.1" || fail "the manual page lacks $option"
done

mkdir "$work/session"
cd "$work/session"
printf 'wait 1.5\nkey 1 ENTER\nwait 1\nscreen station.txt\nkey ESC 4 ENTER\n' > session.txt
"$torvak" --headless --script session.txt || fail "the headless session"
grep -q "F1" station.txt || fail "the station screen: $(head -c 300 station.txt)"
[ -f Torvak.ini ] || fail "no settings written"

MANWIDTH=80 man -l "$root/usr/share/man/man1/torvak.1" > "$work/man.txt" 2> "$work/man.err" ||
  fail "man -l: $(cat "$work/man.err")"
grep -q "PRINTER PORT WIRING" "$work/man.txt" || fail "the manual page did not render"
[ ! -s "$work/man.err" ] || fail "man -l warned: $(cat "$work/man.err")"
echo "the package installs and runs"
