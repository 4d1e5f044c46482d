#!/usr/bin/env bash
# bench/program/hosts-shield.sh [LINES] [RUNS] [BUILD...]: the hosts shield of the installed
# program (Qt's offscreen platform) watching a hosts file of LINES entries (100,000 by default).
# Another process appends one entry; timed from the append to the approval alert being listed by
# uictl, and the UI thread's longest pause meanwhile (`uictl heartbeat`), RUNS times (3 by
# default; each alert is answered Allow). The baseline is the same in the same run with a hosts
# file of 10 entries. Each BUILD folder (BUILD_DIR or build/ by default) is measured as it is,
# several (an older one first) in turns. Checks that each append raised its own alert. Prints
# medians, the ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
small=10
. "$root/bench/program/bench-lib.sh"
bench_args 100000 "$@"
lines=$count

# The id of an approval on screen whose text holds $2, waiting at most $1 hundredths of a second.
approval_id() {
  for _ in $(seq "$1"); do
    id=$(ctl popups | grep 'needs your approval' | grep -F -- "$2" | head -1 | cut -f1 | cut -d' ' -f2 || true)
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.01
  done
}

# Prints "<ms to the alert> <longest pause ms>" medians over RUNS appends, with $1 entries.
measure() {
  local count=$1 build=$2 hosts start id times=() pauses=()
  new_machine "$build"
  hosts="$machine/drive_c/WINDOWS/system32/drivers/etc/hosts"
  python3 - "$hosts" "$count" <<'PY'
import sys
with open(sys.argv[1], "w", newline="") as out:
    out.write("# made-up entries\r\n127.0.0.1       localhost\r\n")
    for i in range(int(sys.argv[2])):
        out.write("10.%d.%d.%d\tentry%d.example.com\r\n" % (i >> 16 & 255, i >> 8 & 255, i & 255, i))
PY
  start_program
  # Until the shield runs: an entry added before it copied the file is part of the copy. A big
  # file takes the shield a while to compare, and its alert blocks those after it: every warm-up
  # alert is answered before the runs.
  id=""
  for i in $(seq 20); do
    printf '127.0.0.1\twarm%d.example\r\n' "$i" >>"$hosts"
    id=$(approval_id 3000 "warm")
    [ -n "$id" ] && break
  done
  [ -n "$id" ] || { echo "the hosts shield raised no alert" >&2; exit 1; }
  while [ -n "$id" ]; do
    ctl click "$id" Allow >/dev/null || true
    sleep 0.2
    id=$(approval_id 300 "warm")
  done
  sleep 1
  for i in $(seq "$runs"); do
    ctl heartbeat start >/dev/null
    sleep 0.3
    start=$(date +%s%N)
    printf '127.0.0.1\tbench%d.example\r\n' "$i" >>"$hosts"
    id=$(approval_id 6000 "bench$i.example")
    times+=("$(ms_since "$start")")
    [ -n "$id" ] || { echo "no alert for entry $i" >&2; exit 1; }
    ctl click "$id" Allow >/dev/null
    sleep 1
    pauses+=("$(heartbeat_longest)")
  done
  stop_program
  echo "$(median_of "${times[@]}") $(median_of "${pauses[@]}") ${times[*]} / ${pauses[*]}"
}

echo "hosts entries: $lines, baseline: $small, runs: $runs"
for build in "${builds[@]}"; do
  read -r bt bp bdetail < <(measure "$small" "$build")
  read -r gt gp gdetail < <(measure "$lines" "$build")
  echo "build $build"
  echo "  $small entries: alert after median ${bt} ms, longest pause median ${bp} ms ($bdetail)"
  echo "  $lines entries: alert after median ${gt} ms, longest pause median ${gp} ms ($gdetail)"
  awk -v a="$gp" -v b="$bp" 'BEGIN { printf "  longest pause, ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  echo "  load average: $(load_average)"
done
