#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sanitized live station in a window on a virtual display leaves by each way out
# (SIGTERM, SIGINT, item 4 of the start menu) with status 0, its settings saved and no
# sanitizer report: the libraries' own leaks are suppressed, ours would show.
# Usage: sanitized_exits.sh TORVAK_BINARY LSAN_SUPPRESSIONS
set -euo pipefail
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
torvak=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=live_session.sh
source "$here/live_session.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=1"
export LSAN_OPTIONS="suppressions=$(realpath "$2")"
# SDL's software renderer on a framebuffer of its own: a GL driver unloaded at exit takes
# the pointers to its memory with it, and LeakSanitizer could no longer tell whose it was.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
work=$(mktemp -d)
trap 'stop_display; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; [ ! -f err.txt ] || cat err.txt >&2; exit 1; }

start_display || fail "no display"
for way in TERM INT menu; do
  rm -f Torvak.ini
  # Started in the background by a script, it would ignore SIGINT.
  start_station env --default-signal=INT "$torvak" || fail "$way: the station did not start"
  sleep 1.5  # the start-up pause before the menu
  case $way in
    menu) press 4 Return ;;
    *) kill "-$way" "$station_pid" ;;
  esac
  wait_bounded "$station_pid" 30
  [ "$waited_status" -eq 0 ] || fail "$way: status $waited_status"
  ! grep -q "Sanitizer\|runtime error" err.txt || fail "$way: a sanitizer spoke"
  [ -f Torvak.ini ] || fail "$way: no settings saved"
done
echo "every way out of a sanitized live run: status 0, no sanitizer report"
