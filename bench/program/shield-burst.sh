#!/usr/bin/env bash
# bench/program/shield-burst.sh [CHANGES] [RUNS] [BUILD...]: the start-up shield of the installed
# program (Qt's offscreen platform) takes a burst of CHANGES new values (1,000 by default) in
# HKLM Run, written by one `reg import`, every one of them on the blocked list: each must be undone
# and get its own blocked notice, in the order of the values, answered Ok once every value is undone.
# Then a burst nobody listed: each value its own approval, answered Block as it shows. Timed from
# the import to the last alert answered and the last value gone; the UI thread's longest pause
# meanwhile (`uictl heartbeat`). The baseline is a burst of 10 in the same program. The longest gap
# of a window grows with its length, so each blocked burst of CHANGES is also set against the same
# program left alone just after it, for as long as that burst took (the idle floor). RUNS bursts of
# each (3 by default). Each BUILD folder (BUILD_DIR or build/ by default) is measured as it is,
# several (an older one first) in turns. Checks the alerts (count and order) and that no value is
# left. Prints every run, the medians, the ratios and the load average.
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

# Longest pause over $1 ms of the program left alone.
idle() {
  ctl heartbeat start >/dev/null
  sleep "$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')"
  heartbeat_longest
}

# Blocked notices on screen for burst $1.
notices() { ctl popups | grep 'has been blocked' | grep -o "b$1_[0-9]*\.exe" || true; }

# Answers, one by one in the order they were shown (popup ids grow), every alert of burst $1 that
# says $3 with the button $4, until $2 have been answered: the screen may hold fewer than a burst
# and show the next as one is answered. Checks that they come in the order of the values.
answer_all() {
  local name=$1 count=$2 text=$3 button=$4 seen=0 last=-1 id n line candidate first
  declare -A answered=()
  for _ in $(seq 60000); do
    # An answered alert stays listed until it is unloaded. Parsed with the shell's own means: the
    # loop runs once an alert.
    line=""
    while IFS=$'\t' read -r first candidate; do
      [[ "$candidate" == *"$text"* && "$candidate" =~ b${name}_([0-9]+)\.exe ]] || continue
      id=${first#popup }
      [ -z "${answered[$id]:-}" ] && { line=$candidate; n=${BASH_REMATCH[1]}; break; }
    done < <(ctl popups)
    if [ -n "$line" ]; then
      answered[$id]=1
      [ $((10#$n)) -gt "$last" ] || { echo "burst $name: alert $n after $last" >&2; exit 1; }
      last=$((10#$n)); seen=$((seen + 1))
      ctl click "$id" "$button" >/dev/null || true
      [ "$seen" -ge "$count" ] && break
    else
      sleep 0.005
    fi
  done
  [ "$seen" -eq "$count" ] || { echo "burst $name: $seen alerts answered, not $count" >&2; exit 1; }
}

# Waits until no value of burst $1 is left in the Run key; exits when some stay.
values_gone() {
  local left
  for _ in $(seq 6000); do
    left=$("$bin/reg" --machine "$machine" query "$run_key" | grep -c "B${1}_" || true)
    [ "$left" -eq 0 ] && return
    sleep 0.01
  done
  echo "burst $1: $left values left" >&2; exit 1
}

# One burst of $2 values named after $1, every one on the blocked list: each is undone with its
# blocked notice while nobody answers; once all are undone, the notices are answered Ok one by one
# as they show. Prints "<ms> <longest pause ms>".
burst() {
  local name=$1 count=$2 start elapsed pause
  write_burst "$name" "$count"
  ctl heartbeat start >/dev/null
  sleep 0.3
  start=$(date +%s%N)
  reg import "$bench_work/burst$name.reg"
  values_gone "$name"
  answer_all "$name" "$count" 'has been blocked' Ok
  elapsed=$(ms_since "$start")
  sleep 0.5
  pause=$(heartbeat_longest)
  echo "$elapsed $pause"
}

# One burst of $2 values named after $1 that nobody listed: each comes as its own approval, answered
# Block as it shows. Prints "<ms> <longest pause ms>".
approvals() {
  local name=$1 count=$2 start elapsed pause
  write_burst "$name" "$count" nolist
  ctl heartbeat start >/dev/null
  sleep 0.3
  start=$(date +%s%N)
  reg import "$bench_work/burst$name.reg"
  answer_all "$name" "$count" 'needs your approval' Block
  values_gone "$name"
  elapsed=$(ms_since "$start")
  sleep 0.5
  pause=$(heartbeat_longest)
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
  base_t=(); base_p=(); big_t=(); big_p=(); idle_p=(); abase_t=(); abase_p=(); abig_t=(); abig_p=()
  for r in $(seq "$runs"); do
    read -r t p < <(burst "s$r" "$small"); base_t+=("$t"); base_p+=("$p")
    read -r t p < <(burst "l$r" "$changes"); big_t+=("$t"); big_p+=("$p")
    idle_p+=("$(idle "$t")")
    read -r t p < <(approvals "as$r" "$small"); abase_t+=("$t"); abase_p+=("$p")
    read -r t p < <(approvals "al$r" "$changes"); abig_t+=("$t"); abig_p+=("$p")
  done
  stop_program
  bt=$(printf '%s\n' "${base_t[@]}" | median); bp=$(printf '%s\n' "${base_p[@]}" | median)
  gt=$(printf '%s\n' "${big_t[@]}" | median); gp=$(printf '%s\n' "${big_p[@]}" | median)
  echo "build $build"
  echo "  burst of $small: all undone and answered after median ${bt} ms (${base_t[*]}); longest pause median ${bp} ms (${base_p[*]})"
  echo "  burst of $changes: all undone and answered after median ${gt} ms (${big_t[*]}); longest pause median ${gp} ms (${big_p[*]})"
  awk -v a="$gp" -v b="$bp" 'BEGIN { printf "  longest pause, ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  ip=$(printf '%s\n' "${idle_p[@]}" | median)
  echo "  left alone as long as each burst of $changes: longest pause median ${ip} ms (${idle_p[*]})"
  awk -v a="$gp" -v b="$ip" -v n="$changes" 'BEGIN { printf "  longest pause, burst of %d / idle floor: %.2f\n", n, a / (b > 0 ? b : 1) }'
  bt=$(printf '%s\n' "${abase_t[@]}" | median); bp=$(printf '%s\n' "${abase_p[@]}" | median)
  gt=$(printf '%s\n' "${abig_t[@]}" | median); gp=$(printf '%s\n' "${abig_p[@]}" | median)
  echo "  approvals, $small: all answered and undone after median ${bt} ms (${abase_t[*]}); longest pause median ${bp} ms (${abase_p[*]})"
  echo "  approvals, $changes: all answered and undone after median ${gt} ms (${abig_t[*]}); longest pause median ${gp} ms (${abig_p[*]})"
  awk -v a="$gp" -v b="$bp" 'BEGIN { printf "  longest pause, ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  echo "  load average: $(load_average)"
done
