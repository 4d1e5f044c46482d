#!/usr/bin/env bash
# bench/program/instance.sh [RUNS]: how long a second start takes to hand "SCAN_DEEP" to the
# running program and end (its send returns only once the running program has handled the text,
# so this bounds the time the command takes to reach it), and the CPU time the running program
# uses while idle with its timers on, over 10 seconds. Prints the figures and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-15}
. "$root/bench/program/bench-lib.sh"
built "$build" Vantrell uictl machine regsvr32 Engine.so
new_machine "$build"
program="$machine/drive_c/Program Files/Vantrell/Vantrell.exe"
start_program
# The second starts find the running one through the machine.
export QT_QPA_PLATFORM=offscreen VANTRELL_MACHINE="$machine"
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" SCAN_DEEP >/dev/null 2>&1
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
  sleep 0.3
done
echo "second start handing SCAN_DEEP over: median $(median_of "${times[@]}") ms (${times[*]})"
# Idle: the deep-scan timers have run out; only the schedule's and the loop's wake-ups remain.
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "idle program: %.2f s of CPU in 10 s (%.2f%%)\n", t / hz, 100 * t / hz / 10 }'
ctl quit >/dev/null
uptime
