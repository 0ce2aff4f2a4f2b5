#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/images/receiving.png, the README's picture: the station in its window on a
# virtual display (Xvfb), receiving the simulated band of a fixed seed, saved by the
# station's own PrintScreen key.
#
#   scripts/make-readme-picture.sh [--seconds S] [--seed N] [BUILD_DIR]
#
# S is how long the station listens before the picture (default 150), N the band's seed
# (default 7). Builds torvak in BUILD_DIR (default build/) if it is missing.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=150 seed=7 build="$repo/build"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --seed) seed=$2; shift ;;
    *) build=$(realpath "$1") ;;
  esac
  shift
done
[ -x "$build/src/app/torvak" ] || cmake --build "$build" --target torvak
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

start_display
start_station "$build/src/app/torvak" --band-seed "$seed"
sleep 1.5  # the start-up pause before the menu
press 1 Return
sleep "$seconds"
press Print
picture=""
for _ in $(seq 50); do
  for saved in torvak-*.png; do [ -e "$saved" ] && picture=$saved; done
  [ -z "$picture" ] || break
  sleep 0.1
done
[ -n "$picture" ] || { echo "the station saved no picture: $(cat err.txt)" >&2; exit 1; }
# Leaving through the start menu: the picture is complete once the station has ended.
press Escape 4 Return
wait_bounded "$station_pid" 20
station_pid=""
mkdir -p "$repo/docs/images"
cp "$picture" "$repo/docs/images/receiving.png"
echo "docs/images/receiving.png: the station after ${seconds} s on the band of seed $seed"
