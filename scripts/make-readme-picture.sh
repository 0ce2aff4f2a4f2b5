#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/images/receiving.png, the README's picture: the station's whole window on a
# 1920 x 1080 virtual display (Xvfb) while it receives Feld-Hell from a sound file: the
# screen twice its size, the waterfall and the receive history in the dock beside it.
#
#   scripts/make-readme-picture.sh [--seconds S] [BUILD_DIR]
#
# The sound is made first, by the station itself: three headless runs key a message
# file each into a WAV (--tx-audio), two stations holding a contact on 1000 Hz and a
# weaker one calling CQ on 1600 Hz; sox mixes them at their levels into white noise.
# The window run plays the mixture (--rx-audio) in real time, and after S seconds
# (default 150) ImageMagick's import takes the window. Builds torvak in BUILD_DIR
# (default build/) if it is missing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=150 build="$repo/build"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    *) build=$(realpath "$1") ;;
  esac
  shift
done
# Only this script needs sox and ImageMagick, so the station's set-up does not install them.
for tool in sox import Xvfb xdotool; do
  command -v "$tool" > /dev/null ||
    { echo "$tool is missing: apt-get install sox imagemagick, then scripts/install-deps.sh" >&2; exit 1; }
done
[ -x "$build/src/app/torvak" ] || cmake --build "$build" --target torvak
torvak="$build/src/app/torvak"
# shellcheck source=../tests/host/live/live_session.sh
source "$repo/tests/host/live/live_session.sh"
work=$(mktemp -d)
cleanup() {
  [ -z "${station_pid:-}" ] || kill -TERM "$station_pid" 2> /dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# Blanks of Feld-Hell are silent and last as long as a character: a station's file
# holds its overs and, where the other one sends, as many spaces as that over has.
blank() { printf '%*s' "${#1}" ''; }
a1="CQ CQ CQ DE G4ABC G4ABC G4ABC PSE K   "
b1="G4ABC DE DL2HEL DL2HEL K   "
a2="DL2HEL DE G4ABC GM OM TNX FER CALL UR RST 579 579 NAME JOHN QTH LONDON HW? DL2HEL DE G4ABC K   "
b2="G4ABC DE DL2HEL R R FB JOHN UR RST 599 599 NAME HANS QTH BONN RIG IC-7300 ANT DIPOLE HW? K   "
a3="DL2HEL DE G4ABC R FB HANS WX HERE RAIN 12C QSL VIA BURO 73 ES GL DL2HEL DE G4ABC SK   "
b3="G4ABC DE DL2HEL R TNX JOHN QSL VIA BURO 73 ES CUAGN SK   "
c1="CQ CQ DE SP5XYZ SP5XYZ PSE K                "
printf '%s' "$a1" "$(blank "$b1")" "$a2" "$(blank "$b2")" "$a3" "$(blank "$b3")" > g4abc.txt
printf '%s' "$(blank "$a1")" "$b1" "$(blank "$a2")" "$b2" "$(blank "$a3")" "$b3" > dl2hel.txt
printf '%s' "$c1" "$c1" "$c1" "$c1" "$c1" "$c1" "$c1" "$c1" > sp5xyz.txt
printf 'wait 1.5\nkey 1 ENTER\nkey ALT+1 F2\nwait 200\nkey F1 ESC 4 ENTER\n' > send.txt
send() {  # send MESSAGE OUT.wav TONE
  mkdir "$2.d"
  cp "$1" "$2.d/HELLMSG1.TXT"
  (cd "$2.d" && "$torvak" --headless --script ../send.txt --tx-audio "../$2" --tx-rate 8000 --tone "$3")
}
send g4abc.txt g4abc.wav 1000
send dl2hel.txt dl2hel.wav 1000
send sp5xyz.txt sp5xyz.wav 1600
sox -n -r 8000 -c 1 -b 16 noise.wav synth 200 whitenoise vol 0.25
sox -m -v 0.6 g4abc.wav -v 0.35 dl2hel.wav -v 0.25 "|sox sp5xyz.wav -p pad 14" -v 1 noise.wav \
  -b 16 band.wav trim 0 200

start_display 1920x1080
start_station "$torvak" --rx-audio "$work/band.wav"
sleep 1.5  # the start-up pause before the menu
press 1 Return
sleep "$seconds"
# 256 colours hold the picture at half the bytes, with nothing to see lost.
import -window "$station_window" -colors 256 png8:picture.png
press Escape 4 Return
wait_bounded "$station_pid" 20
station_pid=""
mkdir -p "$repo/docs/images"
cp picture.png "$repo/docs/images/receiving.png"
echo "docs/images/receiving.png: the window after ${seconds} s of the recording"
