#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --render of a capture too long for one picture: numbered pages of all of it, each at most
# 16000 rows, and one picture under its own name when it fits.
# Usage: render_pages.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# PNG height: bytes 20-23 of the header, big-endian.
png_height() { od -An -j20 -N4 -tu1 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}'; }

# Six million samples (three and a half hours at 490 a second) at the default settings.
head -c 6000000 /dev/zero | tr '\0' '\200' > long.hrx
"$torvak" --render long.hrx out.png > out.txt || fail "the render failed: $(cat out.txt)"
[ ! -e out.png ] || fail "one picture for a reception that needs pages"
[ -e out-1.png ] && [ -e out-2.png ] && [ ! -e out-3.png ] || fail "pages: $(ls)"
grep -qx "6000000 samples on 2 pages" out.txt || fail "output: $(cat out.txt)"
for page in out-1.png out-2.png; do
  height=$(png_height "$page")
  [ "$height" -gt 1000 ] && [ "$height" -le 16000 ] || fail "$page is $height rows tall"
  grep -qx "$page: 640 x $height pixels" out.txt || fail "output: $(cat out.txt)"
done

head -c 100000 long.hrx > short.hrx
"$torvak" --render short.hrx one.png > out.txt || fail "the short render failed"
[ -e one.png ] && [ ! -e one-1.png ] || fail "a short reception is not one picture: $(ls)"
grep -q "^one.png: 100000 samples, 640 x [0-9]* pixels$" out.txt || fail "output: $(cat out.txt)"

echo "a long capture comes out as numbered pages, a short one as one picture"
