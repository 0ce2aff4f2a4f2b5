#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the station needs to build, test and run; installs only
# what is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libclang-rt-dev   # Clang's sanitizer runtimes and libFuzzer (sanitized tests, scripts/fuzz.sh)
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev libpng-dev
  libx11-dev     # the display server's errors reported in one line
  libcli11-dev   # the host options and --help
  libsndfile1-dev libsoxr-dev   # sound files and resampling for the audio detector and transmitter
  libflac-dev    # FLAC decoded past a damaged frame (libsndfile ends the sound there)
  libfftw3-dev   # the waterfall's spectra
  libhamlib-dev libhamlib-utils   # the rig's PTT; rigctld and rigctl for its tests
  dpkg-dev man-db   # the Debian package (dpkg-shlibdeps) and its manual-page test
  console-data   # the code page 437 8x16 console font the emulated video draws with
  xvfb xdotool   # the live tests: a station in a window on a virtual display, keys sent to it
  pulseaudio pulseaudio-utils   # the live sound tests and bench/cpu_vs_fldigi.sh: a sound server with null sinks
  openbox        # full screen tested under a window manager as well as without one
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Another installer may hold apt's locks (an unattended upgrade, a second build): wait
# for it up to five minutes rather than fail at once. Lock::Timeout covers dpkg's lock; the
# package lists' lock that update takes is waited for here.
lock_wait=(-o DPkg::Lock::Timeout=300)
for waited in $(seq 0 5 300); do
  status=0
  errors=$($sudo apt-get "${lock_wait[@]}" update -qq 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 0 ] && break
  if ! grep -q "Could not get lock" <<<"$errors" || [ "$waited" -ge 300 ]; then
    echo "$errors" >&2
    exit "$status"
  fi
  [ "$waited" -gt 0 ] || echo "Waiting for another installer to finish..."
  sleep 5
done
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq \
  --no-install-recommends "${missing[@]}"
