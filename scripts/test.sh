#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs the whole test suite.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/,
#                                built with Clang (the normal build uses the default g++)
#   scripts/test.sh --tsan       ThreadSanitizer in build-tsan/, Clang: the tests labelled
#                                "live" (the live host's threads, the keying outputs' threads
#                                and a short live run)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DTORVAK_SANITIZE=ON -DTORVAK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
         -DCMAKE_CXX_COMPILER=clang++)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # What the display and bus libraries never free is theirs, not a leak of ours; a
  # live run draws with SDL's software renderer, whose memory LeakSanitizer can follow.
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
fi
tests=()
if [ "${1:-}" = "--tsan" ]; then
  build=build-tsan
  flags=(-DTORVAK_TSAN=ON -DTORVAK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++)
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp
  tests=(-L live)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${tests[@]}"
