#!/usr/bin/env bash
# bench/scan/definitions_memory.sh [BUILD] [RUNS]: what a loaded definition costs in memory. On one
# new machine, `enginectl scan --mode deep` without any phase (the process, its engine objects and
# the definitions load) with 10 and with 32,768 made-up definitions built by vdc (every field kind,
# bench/support/definitions.sh), alternating, RUNS times each (5 by default). Prints the medians of
# the peak resident memory ("Maximum resident set size" of /usr/bin/time -v) and of the time, what
# a definition adds to the peak ((32,768 - 10) / 32,758 definitions) against the bytes it takes in
# the definitions file, and the load average before and after. Each scan is checked first: it must
# have started and finished. Measures the build it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
bin=$build/bin
source "$root/bench/support/common.sh"
built "$build" machine vdc enginectl Engine.so
work=$bench_work
load_before=$(load_average)
machine=$work/machine
install_machine "$machine"
program="$machine/drive_c/Program Files/Vantrell"
source "$root/bench/support/definitions.sh"
bench_definitions "$root" "$bin/vdc" 10 "$work/defs10"
bench_definitions "$root" "$bin/vdc" 32768 "$work/defs32768"

scan() {  # COUNT: sets rss (KB) and took (ms) of one scan without phases
  bench_use_definitions "$work/defs$1" "$program"
  local start
  start=$(date +%s%N)
  /usr/bin/time -v "$bin/enginectl" --machine "$machine" scan --mode deep 2>"$work/time" >"$work/out" || true
  took=$(ms_since "$start")
  if ! grep -q '^event InitializeScanning' "$work/out" || ! grep -q '^event ScanFinished' "$work/out"; then
    echo "the scan with $1 definitions did not start and finish" >&2
    exit 1
  fi
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
}
declare -A kb ms
for _ in $(seq "$runs"); do
  for count in 10 32768; do
    scan "$count"
    kb[$count]+="$rss " ms[$count]+="$took "
  done
done
for count in 10 32768; do
  declare "kb$count=$(median_of ${kb[$count]})" "ms$count=$(median_of ${ms[$count]})"
done
size() { cat "$work/defs$1/"Def*.vd1 | wc -c; }
echo "runs: $runs, alternating; medians"
echo "no-phase scan, 10 definitions: peak $kb10 KB, $ms10 ms   runs (KB): ${kb[10]}"
echo "no-phase scan, 32768 definitions: peak $kb32768 KB, $ms32768 ms   runs (KB): ${kb[32768]}"
awk -v a="$kb32768" -v b="$kb10" -v fa="$(size 32768)" -v fb="$(size 10)" 'BEGIN {
  printf "a loaded definition ((32768 - 10) / 32758): %.3f KB of peak memory, %.3f KB of definitions file\n",
    (a - b) / 32758, (fa - fb) / 1024 / 32758 }'
echo "load average before: $load_before, after: $(load_average)"
