#!/usr/bin/env bash
# bench/program/shield-burst.sh [CHANGES] [RUNS] [BUILD...]: the start-up shield of the installed
# program (Qt's offscreen platform) takes a burst of CHANGES new values (1,000 by default) in
# HKLM Run, written by one `reg import`, every one of them on the blocked list: each must be undone
# and get its own blocked notice, in the order of the values. Timed from the import to the last
# value gone and the last notice shown; the UI thread's longest pause meanwhile (`uictl
# heartbeat`). The baseline is a burst of 10 in the same program. RUNS bursts of each (3 by
# default). Each BUILD folder (BUILD_DIR or build/ by default) is measured as it is, several (an
# older one first) in turns. Checks the notices (count and order) and that no value is left.
# Prints medians, the ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
small=10
. "$root/bench/program/bench-lib.sh"
bench_args 1000 "$@"
changes=$count
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'

# The import file of burst $1 with $2 values, and the blocked list entries for them.
write_burst() {
  python3 - "$bench_work/burst$1.reg" "$1" "$2" "$machine/drive_c/Program Files/Vantrell/BList.lst" ${3:+"$3"} <<'PY'
import sys
path, burst, count, blist = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
with open(path, "w", newline="") as out:
    out.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n")
    for i in range(count):
        out.write('"B%s_%04d"="C:\\\\b%s_%04d.exe"\r\n' % (burst, i, burst, i))
with open(blist if len(sys.argv) < 6 else "/dev/null", "a", newline="") as out:
    for i in range(count):
        out.write("2|C:\\b%s_%04d.exe\r\n" % (burst, i))
PY
}

# Blocked notices on screen for burst $1, in the order they were shown (popup ids grow).
notices() { ctl popups | grep 'has been blocked' | grep -o "b$1_[0-9]*\.exe" || true; }

# One burst of $2 values named after $1: prints "<ms> <longest pause ms>".
burst() {
  local name=$1 count=$2 start left shown elapsed pause
  write_burst "$name" "$count"
  ctl heartbeat start >/dev/null
  sleep 0.3
  start=$(date +%s%N)
  reg import "$bench_work/burst$name.reg"
  for _ in $(seq 6000); do
    left=$("$bin/reg" --machine "$machine" query "$run_key" | grep -c "B${name}_" || true)
    if [ "$left" -eq 0 ]; then
      shown=$(notices "$name" | wc -l)
      [ "$shown" -ge "$count" ] && break
    fi
    sleep 0.01
  done
  elapsed=$(ms_since "$start")
  sleep 0.5
  pause=$(heartbeat_longest)
  [ "$left" -eq 0 ] || { echo "burst $name: $left values left" >&2; exit 1; }
  notices "$name" >"$bench_work/shown$name"
  [ "$(wc -l <"$bench_work/shown$name")" -eq "$count" ] || { echo "burst $name: $(wc -l <"$bench_work/shown$name") notices, not $count" >&2; exit 1; }
  sort -c "$bench_work/shown$name" || { echo "burst $name: notices out of order" >&2; exit 1; }
  # The notices are closed before the next burst.
  ctl popups | grep 'has been blocked' | cut -f1 | cut -d' ' -f2 | while read -r id; do ctl click "$id" Ok >/dev/null || true; done
  echo "$elapsed $pause"
}

# One burst of $2 values named after $1 that nobody listed: each comes as its own approval, answered
# Block as it shows. Prints "<ms> <longest pause ms>".
approvals() {
  local name=$1 count=$2 start seen=0 last=-1 id n elapsed pause left line candidate
  declare -A answered=()
  write_burst "$name" "$count" nolist
  ctl heartbeat start >/dev/null
  sleep 0.3
  start=$(date +%s%N)
  reg import "$bench_work/burst$name.reg"
  for _ in $(seq 60000); do
    # A closed alert stays listed until it is unloaded.
    line=""
    while IFS= read -r candidate; do
      id=$(echo "$candidate" | cut -f1 | cut -d' ' -f2)
      [ -z "${answered[$id]:-}" ] && { line=$candidate; break; }
    done < <(ctl popups | grep 'needs your approval' | grep -o "^popup [0-9]*.*b${name}_[0-9]*\.exe" || true)
    if [ -n "$line" ]; then
      answered[$id]=1
      n=$(echo "$line" | grep -o "b${name}_[0-9]*" | cut -d_ -f2)
      [ $((10#$n)) -gt "$last" ] || { echo "burst $name: approval $n after $last" >&2; exit 1; }
      last=$((10#$n)); seen=$((seen + 1))
      ctl click "$id" Block >/dev/null || true
      [ "$seen" -ge "$count" ] && break
    else
      sleep 0.005
    fi
  done
  for _ in $(seq 500); do
    left=$("$bin/reg" --machine "$machine" query "$run_key" | grep -c "B${name}_" || true)
    [ "$left" -eq 0 ] && break
    sleep 0.01
  done
  elapsed=$(ms_since "$start")
  sleep 0.5
  pause=$(heartbeat_longest)
  [ "$seen" -eq "$count" ] || { echo "burst $name: $seen approvals, not $count" >&2; exit 1; }
  [ "$left" -eq 0 ] || { echo "burst $name: $left values left" >&2; exit 1; }
  echo "$elapsed $pause"
}

echo "changes: $changes, baseline: $small, runs: $runs"
for build in "${builds[@]}"; do
  new_machine "$build"
  reg add 'HKCU\Software\Vantrell\Settings\System Shields' /v 'Is StartUp Shield Enabled' /d True /f
  start_program
  # Until the shield runs: a value added before its snapshot is part of it.
  write_burst warm 1
  for _ in $(seq 100); do
    reg import "$bench_work/burstwarm.reg"
    sleep 0.3
    [ -n "$(notices warm)" ] && break
    reg delete "$run_key" /v Bwarm_0000 /f 2>/dev/null || true
  done
  [ -n "$(notices warm)" ] || { echo "the start-up shield raised nothing" >&2; exit 1; }
  ctl popups | grep 'has been blocked' | cut -f1 | cut -d' ' -f2 | while read -r id; do ctl click "$id" Ok >/dev/null || true; done
  base_t=(); base_p=(); big_t=(); big_p=(); abase_t=(); abase_p=(); abig_t=(); abig_p=()
  for r in $(seq "$runs"); do
    read -r t p < <(burst "s$r" "$small"); base_t+=("$t"); base_p+=("$p")
    read -r t p < <(burst "l$r" "$changes"); big_t+=("$t"); big_p+=("$p")
    read -r t p < <(approvals "as$r" "$small"); abase_t+=("$t"); abase_p+=("$p")
    read -r t p < <(approvals "al$r" "$changes"); abig_t+=("$t"); abig_p+=("$p")
  done
  stop_program
  bt=$(printf '%s\n' "${base_t[@]}" | median); bp=$(printf '%s\n' "${base_p[@]}" | median)
  gt=$(printf '%s\n' "${big_t[@]}" | median); gp=$(printf '%s\n' "${big_p[@]}" | median)
  echo "build $build"
  echo "  burst of $small: all undone and shown after median ${bt} ms (${base_t[*]}); longest pause median ${bp} ms (${base_p[*]})"
  echo "  burst of $changes: all undone and shown after median ${gt} ms (${big_t[*]}); longest pause median ${gp} ms (${big_p[*]})"
  awk -v a="$gp" -v b="$bp" 'BEGIN { printf "  longest pause, ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  bt=$(printf '%s\n' "${abase_t[@]}" | median); bp=$(printf '%s\n' "${abase_p[@]}" | median)
  gt=$(printf '%s\n' "${abig_t[@]}" | median); gp=$(printf '%s\n' "${abig_p[@]}" | median)
  echo "  approvals, $small: all answered and undone after median ${bt} ms (${abase_t[*]}); longest pause median ${bp} ms (${abase_p[*]})"
  echo "  approvals, $changes: all answered and undone after median ${gt} ms (${abig_t[*]}); longest pause median ${gp} ms (${abig_p[*]})"
  awk -v a="$gp" -v b="$bp" 'BEGIN { printf "  longest pause, ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  echo "  load average: $(load_average)"
done
