#!/usr/bin/env bash
# The sanitized live station in a window on a virtual X display leaves by each way out
# (SIGTERM, SIGINT, item 4 of the start menu) with status 0, its settings saved and no
# sanitizer report: the libraries' own leaks are suppressed, ours would show.
# Usage: sanitized_exits.sh TORVAK_BINARY LSAN_SUPPRESSIONS
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$(realpath "$1")" \
    "$(realpath "$2")"
fi
torvak=$2
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$3
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
set -m  # background runs take SIGINT like a foreground one

fail() { echo "FAIL: $*" >&2; exit 1; }

for way in term int menu; do
  rm -f Torvak.ini
  "$torvak" > out.txt 2> err.txt &
  pid=$!
  window=$(timeout 60 xdotool search --sync --name '^Torvak$' | head -1) ||
    fail "$way: no window: $(cat err.txt)"
  sleep 1.5  # the start menu is up one second after start-up
  case $way in
    term) kill -TERM "$pid" ;;
    int) kill -INT "$pid" ;;
    menu) xdotool key --window "$window" 4 && sleep 0.3 && xdotool key --window "$window" Return ;;
  esac
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "$way: status $status: $(cat err.txt)"
  ! grep -q "Sanitizer" err.txt || fail "$way: $(cat err.txt)"
  [ -f Torvak.ini ] || fail "$way: no settings saved"
done
echo "every way out: status 0, no sanitizer report"
