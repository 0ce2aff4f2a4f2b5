#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station in a window.
# Extra arguments go to torvak (see: build/src/app/torvak --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target torvak
exec build/src/app/torvak "$@"
