#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A long run of seeded random station sessions: seeds from FIRST_SEED (default 1000) on,
# until HOURS of virtual time have run, several sessions at once. Each failure is printed
# with its seed, its fault plan and the command that runs it again.
#   scripts/sessions.sh HOURS [FIRST_SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  echo "usage: scripts/sessions.sh HOURS [FIRST_SEED]" >&2
  exit 2
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target test_sessions
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
exec build/tests/test_sessions --long-run "$1" --first-seed "${2:-1000}" --jobs "$jobs"
