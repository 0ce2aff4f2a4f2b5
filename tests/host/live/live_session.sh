# SPDX-License-Identifier: GPL-3.0-or-later
# Shell helpers for driving a station run from outside: a virtual X display
# (Xvfb), the real torvak binary in a window on it, keys pressed through xdotool, and
# its port log. Sourced by the live tests and the keying measurement.

# start_display [WxH[xD]]: Xvfb on a free display (1024x768x24 unless given); exports
# DISPLAY and sets xvfb_pid.
start_display() {
  local fifo screen=${1:-1024x768x24}
  [[ $screen == *x*x* ]] || screen="${screen}x24"
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 10 number < "$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
  display_screen=$screen
}

stop_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
  fi
  xvfb_pid=""
}

# start_station TORVAK ARGS...: the station in a window on $DISPLAY, silent (SDL's audio
# driver station_audio, default dummy), in the current directory; sets station_pid and
# station_window once its window is there.
start_station() {
  local attempt
  for attempt in 1 2; do
    station_attempt "$@" && return 0
    # A display that went away under a loaded machine is the test's, not the station's:
    # one more, on a new one.
    [ "$attempt" = 1 ] && grep -q "cannot open a window" err.txt 2> /dev/null || return 1
    stop_display
    start_display "$display_screen" || return 1
  done
  return 1
}

station_attempt() {
  SDL_AUDIODRIVER=${station_audio:-dummy} "$@" > out.txt 2> err.txt &
  station_pid=$!
  station_window=""
  local tries
  for tries in $(seq 100); do
    station_window=$(xdotool search --name '^Torvak' 2> /dev/null | head -1) || true
    [ -n "$station_window" ] && break
    kill -0 "$station_pid" 2> /dev/null || { echo "the station ended at start" >&2; return 1; }
    sleep 0.1
  done
  [ -n "$station_window" ] || { echo "no station window" >&2; return 1; }
  xdotool windowfocus --sync "$station_window"
}

# press KEY...: xdotool key names (1 Return alt+1 F2).
press() { xdotool key --delay 60 "$@"; }

# wait_for_line PATTERN FILE SECONDS: until FILE has a line matching PATTERN.
wait_for_line() {
  local tenths=$(($3 * 10))
  while [ "$tenths" -gt 0 ]; do
    grep -q -- "$1" "$2" 2> /dev/null && return 0
    sleep 0.1
    tenths=$((tenths - 1))
  done
  return 1
}

# start_hell_transmission: from the start menu, the station run and message file 1 sent
# in Feld-Hell; returns once the log in ports.log shows the carrier keyed.
start_hell_transmission() {
  sleep 1.5  # the start-up pause before the menu
  press 1 Return
  sleep 0.5
  press alt+1 F2
  wait_for_line " 378 F6$" ports.log 10 || { echo "the carrier was never keyed" >&2; return 1; }
}

# wait_bounded PID SECONDS: waits for the child PID and sets waited_status to its exit
# status; kills it (status 137) if it has not ended within SECONDS.
wait_bounded() {
  local pid=$1 tenths=$(($2 * 10)) status=0
  # A child that has ended stays a zombie until waited for.
  while [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2> /dev/null)" != "Z" ] && [ -e "/proc/$pid" ]; do
    tenths=$((tenths - 1))
    if [ "$tenths" -le 0 ]; then
      kill -KILL "$pid" 2> /dev/null || true
      break
    fi
    sleep 0.1
  done
  wait "$pid" 2> /dev/null || status=$?
  waited_status=$status
}
