#!/usr/bin/env bash
# bench/program/launch.sh [RUNS]: time from launching to the first frame shown, for the installed
# program (main movie, home page, definitions loaded) and for a bare QQuickWidget showing one line
# of QML, side by side under Qt's offscreen platform. Both print the moment of their first frame;
# the time to their exit is given beside it. Prints both medians, the ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-7}
source "$root/bench/support/built.sh"
built "$build" Vantrell bench_bare_quick machine regsvr32 Engine.so
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
"$build/bin/machine" init "$machine" >/dev/null
"$build/bin/machine" install "$machine" >/dev/null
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
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
bare=(); bare_exit=(); main=(); main_exit=()
for _ in $(seq "$runs"); do
  read -r shown ended < <(run_ms "$build/bin/bench_bare_quick")
  bare+=("$shown"); bare_exit+=("$ended")
  read -r shown ended < <(run_ms env VANTRELL_EXIT_WHEN_SHOWN=1 "$program")
  main+=("$shown"); main_exit+=("$ended")
done
b=$(printf '%s\n' "${bare[@]}" | median)
m=$(printf '%s\n' "${main[@]}" | median)
echo "bare QQuickWidget, one line of QML: first frame median ${b} ms (${bare[*]}); exit median $(printf '%s\n' "${bare_exit[@]}" | median) ms"
echo "Vantrell to the home page shown:    first frame median ${m} ms (${main[*]}); exit median $(printf '%s\n' "${main_exit[@]}" | median) ms"
awk -v m="$m" -v b="$b" 'BEGIN { printf "ratio %.2f\n", m / b }'
uptime
