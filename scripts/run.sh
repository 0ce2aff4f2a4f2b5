#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the station in a window, in the directory
# it is called from: Torvak.ini, message and capture files live there. The build stays
# in the repository's build/.
# Extra arguments go to torvak (see: build/src/app/torvak --help).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$repo/build" -G Ninja >/dev/null
cmake --build "$repo/build" --target torvak
exec "$repo/build/src/app/torvak" "$@"
