#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark and prints one table.
#   scripts/bench.sh                     full runs (a few minutes)
#   scripts/bench.sh --quick             short runs, to keep them building and running (CI)
#   scripts/bench.sh --sensitivity DIR   full runs, and the receiver's sensitivity in noise,
#                                        fading and mistuning: the sensitivity tool's
#                                        channels, project and report stages, writing to
#                                        DIR (outside the repository: about 150 MB; a
#                                        minute and a half). The tool is
#                                        ../shared/tools/sensitivity, or $SENSITIVITY_TOOL.
#   scripts/bench.sh --fldigi            ... then a receiving station's CPU beside fldigi's in
#                                        each configuration (bench/cpu_vs_fldigi.sh, about 4
#                                        minutes; FLDIGI_PEER names the fldigi peer's folder)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0 fldigi=0
sensitivity=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --fldigi) fldigi=1 ;;
    --sensitivity)
      [ $# -ge 2 ] || { echo "--sensitivity needs an output folder" >&2; exit 2; }
      sensitivity=$2
      shift ;;
    *) echo "unknown option $1 (--quick, --sensitivity DIR, --fldigi)" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$sensitivity" ] && [ $quick = 1 ]; then
  echo "--sensitivity is a full run: not with --quick" >&2
  exit 2
fi
tool=${SENSITIVITY_TOOL:-$(realpath -m ../shared/tools/sensitivity)}
if [ -n "$sensitivity" ]; then
  if [ ! -f "$tool/run.py" ]; then
    echo "no sensitivity tool at $tool (set SENSITIVITY_TOOL)" >&2
    exit 2
  fi
  case "$(realpath -m "$sensitivity")/" in
    "$PWD"/*) echo "--sensitivity writes about 150 MB: give a folder outside the repository" >&2
              exit 2 ;;
  esac
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

min_time=0.5
[ $quick = 1 ] && min_time=0.01
for bench in build/bench/*_bench; do
  "$bench" --benchmark_min_time="$min_time" --benchmark_format=json \
    --benchmark_out="$out/$(basename "$bench").json" --benchmark_out_format=json > /dev/null
done

# A receiving station run on virtual time: a remote station in noise, captured, drawn.
seconds=300
[ $quick = 1 ] && seconds=10
torvak=$(realpath build/src/app/torvak)
text=$(printf 'CQ CQ DE PA0XYZ PA0XYZ PSE K %.0s' $(seq 1 40))
mkdir "$out/run"
{
  echo "wait 1.5"
  echo "key 1 ENTER"
  echo "radio noise 0.1"
  echo "radio hell 0.8 $text"
  echo "key F11"
  echo "wait $seconds"
  echo "key F11 ESC 4 ENTER"
} > "$out/run/receive.txt"
run_rate() {  # virtual seconds per wall second of the receiving run, with extra options
  local start end
  rm -f "$out"/run/*.HRX "$out"/run/Torvak.ini
  start=$(date +%s.%N)
  (cd "$out/run" && "$torvak" --headless --script receive.txt "$@")
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v v="$seconds" 'BEGIN { printf "%.0f virtual s per s", (v + 2) / (e - s) }'
}
{
  printf 'headless receiving run (%s virtual s)\t%s\n' "$seconds" "$(run_rate)"
  printf 'headless receiving run with --port-log\t%s\n' "$(run_rate --port-log "$out/run/ports.log")"
} > "$out/runs.txt"

python3 bench/bench_table.py "$out"/*.json "$out/runs.txt"

# The text reader's error rate against SNR on fldigi's own transmissions, where the
# fldigi peer and numpy are at hand (a full run takes about two minutes).
peer=${TORVAK_TOOLS:-$(realpath -m ../shared/tools)}/fldigi-peer
if [ -x "$peer/make-tx-wav.sh" ] && /usr/bin/python3 -c 'import numpy' 2> /dev/null; then
  quality=()
  [ $quick = 1 ] && quality=(--quick)
  TORVAK="$torvak" /usr/bin/python3 bench/read_quality.py --out "$out/read" "${quality[@]}" |
    grep -v '^fldigi-peer:'
else
  echo "text reader's error rate: skipped (needs $peer and python3-numpy)"
fi

# The receiver against fldigi (as far as its figures are in DIR already) and the ideal
# bound: SNR at which the picture keeps half its similarity.
if [ -n "$sensitivity" ]; then
  mkdir -p "$sensitivity"
  rm -rf "$sensitivity/project"  # this build's receiver, afresh
  "$tool/make_signals.sh"
  (cd "$tool" && TORVAK="$torvak" /usr/bin/python3 run.py --out "$(realpath "$sensitivity")" \
     --stages channels,project,report) | sed -n '/^| channel/,/^$/p'
fi

[ $fldigi = 0 ] || bench/cpu_vs_fldigi.sh build
