#!/usr/bin/env bash
# bench/program/launch.sh [RUNS]: time from launching to the first frame shown, for the installed
# program (main movie, home page, definitions loaded) and for a bare QQuickWidget showing one line
# of QML, side by side under Qt's offscreen platform. Both print the moment of their first frame;
# the time to their exit is given beside it. Prints both medians, the ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-7}
. "$root/bench/program/bench-lib.sh"
built "$build" Vantrell bench_bare_quick machine regsvr32 Engine.so
new_machine "$build"
program="$machine/drive_c/Program Files/Vantrell/Vantrell.exe"
export QT_QPA_PLATFORM=offscreen
# Prints "<ms to first frame> <ms to exit>" of one run of the command.
run_ms() {
  local start end shown
  start=$(date +%s%N)
  shown=$("$@" 2>/dev/null | awk '$1 == "shown" { print $2 }')
  end=$(date +%s%N)
  [ -n "$shown" ] || { echo "no frame shown by: $*" >&2; exit 1; }
  echo "$(((shown * 1000 - start) / 1000000)) $(((end - start) / 1000000))"
}
bare=(); bare_exit=(); main=(); main_exit=()
for _ in $(seq "$runs"); do
  read -r shown ended < <(run_ms "$build/bin/bench_bare_quick")
  bare+=("$shown"); bare_exit+=("$ended")
  read -r shown ended < <(run_ms env VANTRELL_EXIT_WHEN_SHOWN=1 "$program")
  main+=("$shown"); main_exit+=("$ended")
done
b=$(median_of "${bare[@]}")
m=$(median_of "${main[@]}")
echo "bare QQuickWidget, one line of QML: first frame median ${b} ms (${bare[*]}); exit median $(median_of "${bare_exit[@]}") ms"
echo "Vantrell to the home page shown:    first frame median ${m} ms (${main[*]}); exit median $(median_of "${main_exit[@]}") ms"
awk -v m="$m" -v b="$b" 'BEGIN { printf "ratio %.2f\n", m / b }'
uptime
