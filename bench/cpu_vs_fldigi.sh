#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU of a receiving station beside fldigi's, in the same minute: the station in a
# window on a virtual display (Xvfb), in the station run, while fldigi 4.1 receives a
# Feld-Hell recording of its own in real time (the fldigi peer's rx-screenshot.sh --cpu).
# All threads of each process, utime + stime from /proc.
#
#   bench/cpu_vs_fldigi.sh [--seconds S] [--runs N] [--threads] [--peer DIR]
#                          [--config band|file|device]... [BUILD_DIR]
#
# Configurations (all three unless --config names some):
#   band    the simulated band (the default station)
#   file    --rx-audio FILE: the recording played in, with its waterfall
#   device  --rx-audio DEVICE --tx-audio DEVICE: the recording played into a PulseAudio
#           null sink and captured from its monitor, with the waterfall; the transmitter
#           and the side tone on sinks of their own (a private PulseAudio server that the
#           script starts and stops)
# --threads also prints each of the station's threads; --peer is the fldigi peer's
# folder (default $FLDIGI_PEER). Not part of the test suite: it takes real time, about
# (S + 25) s a run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=60 runs=1 threads=0 peer=${FLDIGI_PEER:-} build="$repo/build"
configs=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --threads) threads=1 ;;
    --peer) peer=$2; shift ;;
    --config) configs+=("$2"); shift ;;
    *) build=$(realpath "$1") ;;
  esac
  shift
done
[ ${#configs[@]} -gt 0 ] || configs=(band file device)
if [ -z "$peer" ] || [ ! -x "$peer/rx-screenshot.sh" ]; then
  echo "cpu_vs_fldigi: the fldigi peer's folder is needed (--peer DIR or FLDIGI_PEER)" >&2
  exit 2
fi
torvak="$build/src/app/torvak"
# shellcheck source=../tests/host/live/live_session.sh
source "$repo/tests/host/live/live_session.sh"

work=$(mktemp -d)
pulse_pid=""
peer_pid=""
stop_pulse() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2> /dev/null || true
    wait "$pulse_pid" 2> /dev/null || true
  fi
  pulse_pid=""
}
cleanup() {
  [ -z "${station_pid:-}" ] || kill -TERM "$station_pid" 2> /dev/null || true
  [ -z "$peer_pid" ] || kill -TERM "$peer_pid" 2> /dev/null || true
  [ -z "${player_pid:-}" ] || kill "$player_pid" 2> /dev/null || true
  stop_pulse
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# CPU seconds (utime + stime, all threads) of process $1.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# One line per thread: TID COMM TICKS.
thread_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    [ -r "$task/stat" ] || continue
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ < "$task/comm")" \
      "$(awk '{ sub(/.*\) /, ""); print $12 + $13 }' "$task/stat" 2> /dev/null || echo 0)"
  done
}
load() { cut -d' ' -f1 /proc/loadavg; }

# fldigi's recording, long enough for the measurement and fldigi's own start; the
# station's file is the same twice over, so that it lasts the whole minute.
text="CQ CQ CQ DE FLDIGI FLDIGI FLDIGI PSE K"
script=""
for _ in $(seq $(((seconds + 6) * 5 / 2 / ${#text} + 1))); do script+="$text "; done
echo "making fldigi's Feld-Hell recording (${#script} characters)..." >&2
"$peer/make-tx-wav.sh" "$script" fldigi.wav > /dev/null 2> make.log || {
  cat make.log >&2
  exit 1
}
sox -V1 fldigi.wav station.wav repeat 1

start_pulse() {
  mkdir -p pulse
  HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse/run" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
    -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=air rate=48000 sink_properties=device.description=air" \
    -L "module-null-sink sink_name=speaker rate=48000 sink_properties=device.description=speaker" \
    -L "module-null-sink sink_name=transmitter rate=48000 sink_properties=device.description=transmitter" \
    -L "module-remap-source master=air.monitor source_name=radio source_properties=device.description=radio" \
    -L "module-always-sink" > pulse.log 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$work/pulse/native"
  local tries
  for tries in $(seq 50); do
    pactl info > /dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink speaker
  # The recording on the air, looped, as a radio would play it.
  (while :; do paplay --device=air fldigi.wav || break; done) > /dev/null 2>&1 &
  player_pid=$!
}

# run CONFIG: one measurement; prints "CONFIG OURS% FLDIGI% LOAD_BEFORE LOAD_AFTER".
run() {
  local config=$1 args=() driver=dummy
  case $config in
    band) ;;
    file) args=(--rx-audio "$work/station.wav") ;;
    device)
      start_pulse
      args=(--rx-audio radio --tx-audio transmitter)
      driver=pulseaudio
      ;;
    *) echo "cpu_vs_fldigi: no configuration $config" >&2; exit 2 ;;
  esac
  mkdir -p "station-$config"
  cd "station-$config"
  start_display 1280x1024x24
  station_audio=$driver start_station "$torvak" "${args[@]}"
  sleep 1.5
  press 1 Return
  cd "$work"
  FLDIGI_PEER_VERBOSE=1 "$peer/rx-screenshot.sh" fldigi.wav fldigi-rx.png --cpu \
    > peer.out 2> peer.log &
  peer_pid=$!
  # fldigi's playback starts a second or two after it has found the tone.
  wait_for_line "tone detected" peer.log 60 || { cat peer.log >&2; exit 1; }
  sleep 2
  local before after load0 load1
  load0=$(load)
  thread_ticks "$station_pid" > threads.before
  before=$(cpu_ticks "$station_pid")
  sleep "$seconds"
  after=$(cpu_ticks "$station_pid")
  thread_ticks "$station_pid" > threads.after
  load1=$(load)
  wait "$peer_pid" || { cat peer.log >&2; exit 1; }
  peer_pid=""
  kill -TERM "$station_pid"
  wait_bounded "$station_pid" 20
  station_pid=""
  [ -z "${player_pid:-}" ] || { kill "$player_pid" 2> /dev/null || true; wait "$player_pid" 2> /dev/null || true; }
  player_pid=""
  stop_pulse
  unset PULSE_SERVER
  stop_display
  local fldigi
  fldigi=$(sed -n 's/^fldigi CPU while receiving: .* = \([0-9.]*\) % of one core$/\1/p' peer.out)
  awk -v c="$config" -v b="$before" -v a="$after" -v s="$seconds" -v f="$fldigi" \
    -v l0="$load0" -v l1="$load1" -v hz="$(getconf CLK_TCK)" 'BEGIN {
      ours = 100 * (a - b) / hz / s
      printf "%-7s %6.2f %% %8.2f %% %7.2f   %5s to %s\n", c, ours, f, ours / f, l0, l1
    }'
  if [ "$threads" -eq 1 ]; then
    join <(sort threads.before) <(sort threads.after) | awk -v s="$seconds" \
      -v hz="$(getconf CLK_TCK)" '{ printf "          thread %-16s %6.2f %%\n", $2, 100 * ($5 - $3) / hz / s }'
  fi
}

printf '%-7s %8s %10s %7s   %s\n' "config" "station" "fldigi" "ratio" "load average"
for config in "${configs[@]}"; do
  for _ in $(seq "$runs"); do run "$config"; done
done
