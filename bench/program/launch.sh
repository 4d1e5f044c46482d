#!/usr/bin/env bash
# bench/program/launch.sh [RUNS]: time from launching to the first frame shown, for the installed
# program (main movie) and for a bare QQuickWidget showing one line of QML, side by side under
# Qt's offscreen platform; prints both medians, their ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-7}
cmake --build "$build" --target Vantrell bench_bare_quick machine regsvr32 Engine -j4 >/dev/null
machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
"$build/bin/machine" init "$machine" >/dev/null
"$build/bin/machine" install "$machine" >/dev/null
program="$machine/drive_c/Program Files/Vantrell/Vantrell.exe"
export QT_QPA_PLATFORM=offscreen
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
bare=(); main=()
for _ in $(seq "$runs"); do
  bare+=("$(time_ms "$build/bin/bench_bare_quick")")
  main+=("$(time_ms env VANTRELL_EXIT_WHEN_SHOWN=1 "$program")")
done
b=$(printf '%s\n' "${bare[@]}" | median)
m=$(printf '%s\n' "${main[@]}" | median)
echo "bare QQuickWidget, one line of QML: median ${b} ms (${bare[*]})"
echo "Vantrell to main movie shown:       median ${m} ms (${main[*]})"
awk -v m="$m" -v b="$b" 'BEGIN { printf "ratio %.2f\n", m / b }'
uptime
