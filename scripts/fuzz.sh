#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (Clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs one for a fixed time. Exits non-zero when a run finds a crash, a
# hang, a leak or a broken check.
#   scripts/fuzz.sh NAME SECONDS     one target (fuzz/NAME_fuzz.cpp)
#   scripts/fuzz.sh --all SECONDS    every target in turn, SECONDS each (CI)
# FUZZ_WORKERS=N runs N processes of a target at once (libFuzzer's fork mode).
# The seeds are in fuzz/corpus/NAME; inputs a run adds are kept in build-fuzz/corpus/NAME
# for the next run, findings in build-fuzz/findings/NAME/ (run one again with
# build-fuzz/fuzz/fuzz_NAME FILE to see its report).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh NAME|--all SECONDS" >&2
  echo "targets: ${names[*]}" >&2
  exit 2
}

names=()
for source in fuzz/*_fuzz.cpp; do names+=("$(basename "$source" _fuzz.cpp)"); done
[ $# -eq 2 ] || usage
[[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
seconds=$2
if [ "$1" = "--all" ]; then
  targets=("${names[@]}")
elif [[ " ${names[*]} " == *" $1 "* ]]; then
  targets=("$1")
else
  usage
fi
workers=${FUZZ_WORKERS:-1}
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || { echo "FUZZ_WORKERS must be a number" >&2; exit 2; }

scripts/install-deps.sh
mkdir -p build-fuzz
(
  flock 9  # runs of several targets at once build one after the other
  cmake -S . -B build-fuzz -G Ninja -DTORVAK_FUZZ=ON -DTORVAK_TESTS=OFF -DTORVAK_BENCH=OFF \
    -DTORVAK_LIVE=OFF -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"
) 9> build-fuzz/.build-lock

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for name in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$name
  findings=build-fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  dirs=("$corpus" "fuzz/corpus/$name")
  case $name in
    font)
      max_len=16384
      # The font the emulated video draws with, where it is installed.
      if [ -r /usr/share/consolefonts/default8x16.psf.gz ]; then
        mkdir -p build-fuzz/seeds/font
        cp /usr/share/consolefonts/default8x16.psf.gz build-fuzz/seeds/font/
        dirs+=(build-fuzz/seeds/font)
      fi
      ;;
    script) max_len=8192 ;;
    *) max_len=4096 ;;
  esac
  flags=(-max_total_time="$seconds" -max_len="$max_len" -timeout=20 -close_fd_mask=3
         -artifact_prefix="$findings/" -print_final_stats=1)
  [ "$workers" -gt 1 ] && flags+=(-fork="$workers")
  echo "fuzz: $name for ${seconds}s"
  if ! "build-fuzz/fuzz/fuzz_$name" "${flags[@]}" "${dirs[@]}"; then
    echo "fuzz: $name found a fault; the input is in $findings/" >&2
    status=1
  fi
done
exit $status
