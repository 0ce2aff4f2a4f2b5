#!/usr/bin/env bash
# Installs the Debian packages the station needs to build, test and run; installs only
# what is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  libclang-rt-dev   # Clang's AddressSanitizer and UBSan runtimes (the sanitized test build)
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev zlib1g-dev libpng-dev
  libcli11-dev   # the host options and --help
  libsndfile1-dev libsoxr-dev   # sound files and resampling for the audio detector and transmitter
  libhamlib-dev libhamlib-utils   # the rig's PTT; rigctld and rigctl for its tests
  dpkg-dev man-db   # the Debian package (dpkg-shlibdeps) and its manual-page test
  console-data   # the code page 437 8x16 console font the emulated video draws with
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
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
