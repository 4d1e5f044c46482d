#!/usr/bin/env bash
# bench/scan/scan_fixed_cost.sh [BUILD] [RUNS]: the fixed cost of a scan. On a new machine holding
# 10 made-up definitions, times as whole processes, alternating, RUNS times each (21 by default):
#   bare: `enginectl objects`, which creates the engine objects a scan uses and exits;
#   scan: `enginectl scan --mode deep` without any phase: the same objects, the definitions
#         loaded, the scan started and finished.
# Checks first that each scan ran (its start and finish events) and each bare run created its
# objects (exit status 0). Prints both medians, their ratio and the load average before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-21}
bin=$build/bin
source "$root/bench/support/common.sh"
built "$build" machine vdc enginectl Engine.so
work=$bench_work
load_before=$(load_average)
machine=$work/machine
install_machine "$machine"
source "$root/bench/support/definitions.sh"
bench_definitions "$root" "$bin/vdc" 10 "$work/defs"
program="$machine/drive_c/Program Files/Vantrell"
bench_use_definitions "$work/defs" "$program"

bare=() scan=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" objects > "$work/out" || { echo "enginectl objects failed" >&2; exit 1; }
  bare+=("$(ms_since "$start")")
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" scan --mode deep > "$work/out" || { echo "the scan failed" >&2; exit 1; }
  scan+=("$(ms_since "$start")")
  if ! grep -q '^event InitializeScanning' "$work/out" || ! grep -q '^event ScanFinished' "$work/out"; then
    echo "the scan did not start and finish" >&2
    exit 1
  fi
done
mb=$(median_of "${bare[@]}")
ms_=$(median_of "${scan[@]}")
echo "runs: $runs, alternating; medians in ms"
echo "bare enginectl creating the engine objects: $mb   runs: ${bare[*]}"
echo "deep scan, 10 definitions, no phase: $ms_   runs: ${scan[*]}"
awk -v a="$ms_" -v b="$mb" 'BEGIN { printf "ratio scan / bare: %.2f\n", a / b }'
echo "load average before: $load_before, after: $(load_average)"
