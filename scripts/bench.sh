#!/usr/bin/env bash
# Runs every benchmark and prints one table.
#   scripts/bench.sh           full runs (a few minutes)
#   scripts/bench.sh --quick   short runs, to keep them building and running (CI)
#   scripts/bench.sh --fldigi  ... then a receiving station's CPU beside fldigi's in each
#                              configuration (bench/cpu_vs_fldigi.sh, about 4 minutes;
#                              FLDIGI_PEER names the fldigi peer's folder)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
quick=0 fldigi=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --fldigi) fldigi=1 ;;
    *) echo "usage: scripts/bench.sh [--quick] [--fldigi]" >&2; exit 2 ;;
  esac
done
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
[ $fldigi = 0 ] || bench/cpu_vs_fldigi.sh build
