#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A short live run on SDL's offscreen video and dummy sound drivers: the program, window and
# sound threads run together for a few seconds, then SIGTERM ends the run the clean way.
# Usage: offscreen_run.sh TORVAK_BINARY
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; cat err.txt >&2; exit 1; }

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$torvak" > out.txt 2> err.txt &
pid=$!
sleep 3
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the run ended with status $status"
[ -f Torvak.ini ] || fail "no settings saved"
! grep -q "ThreadSanitizer\|AddressSanitizer\|runtime error" err.txt || fail "a sanitizer spoke"
echo "a live run on the offscreen driver starts and leaves the clean way"
