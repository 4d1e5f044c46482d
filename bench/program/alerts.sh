#!/usr/bin/env bash
# bench/program/alerts.sh [CHANGES]: the installed program under Qt's offscreen platform with the
# start-up shield on. Another process adds a value to HKLM Run with `reg add`; timed from just
# before `reg add` starts to the approval alert being listed by uictl, for CHANGES changes (each
# then blocked), beside the time `reg add` alone takes. Then 100 values imported at once: every
# one must come as its own approval (each blocked) and no value may be left; meanwhile the
# program's UI-thread heartbeat (a 10 ms timer, `uictl heartbeat`) gives the gaps between its
# beats: the longest is the longest time the window stood still. Prints medians, worst cases, the
# ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
changes=${1:-20}
. "$root/bench/program/bench-lib.sh"
built "$build" Vantrell uictl reg machine regsvr32 Engine.so
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
new_machine "$build"
reg add 'HKCU\Software\Vantrell\Settings\System Shields' /v 'Is StartUp Shield Enabled' /d True /f
start_program
now_ms() { echo $(($(date +%s%N) / 1000000)); }
worst() { sort -n | tail -1; }
declare -A answered=()
# The id of an approval on screen for a change whose text holds $2 and that was not answered yet,
# waiting at most $1 tenths of a second (a closed alert stays listed until it is unloaded).
approval_id() {
  for _ in $(seq "$1"); do
    while IFS= read -r line; do
      id=$(echo "$line" | cut -f1 | cut -d' ' -f2)
      if [ -z "${answered[$id]:-}" ]; then echo "$id"; return; fi
    done < <(ctl popups | grep 'needs your approval' | grep -F -- "$2" || true)
    sleep 0.1
  done
}
answer() {
  answered[$1]=1
  ctl click "$1" Block >/dev/null || true
}
# Until the shield runs: a value added before its snapshot is part of it.
for i in $(seq 60); do
  reg add "$run_key" /v Warm /d 'C:\warm.exe' /f
  id=$(approval_id 10 'warm.exe')
  if [ -n "$id" ]; then answer "$id"; break; fi
  reg delete "$run_key" /v Warm /f
done
# Idle with the shield on: CPU time of the program over 10 s (clock ticks of /proc/PID/stat).
prog=$pid
if [ -r "/proc/$prog/stat" ]; then
  ticks() { awk '{print $14 + $15}' "/proc/$prog/stat"; }
  before=$(ticks); sleep 10; after=$(ticks)
  echo "idle with the start-up shield on: $((after - before)) clock ticks of CPU in 10 s ($(getconf CLK_TCK) a second)"
fi
alert=(); plain=()
ctl heartbeat start >/dev/null
for i in $(seq "$changes"); do
  start=$(now_ms)
  reg add "$run_key" /v "Bench$i" /d "C:\\bench$i.exe" /f
  added=$(now_ms)
  id=$(approval_id 100 "bench$i.exe")
  shown=$(now_ms)
  [ -n "$id" ] || { echo "change $i: no alert"; exit 1; }
  alert+=($((shown - start))); plain+=($((added - start)))
  answer "$id"
done
a_med=$(median_of "${alert[@]}"); a_max=$(printf '%s\n' "${alert[@]}" | worst)
p_med=$(median_of "${plain[@]}")
echo "approval alert after reg add ($changes changes): median ${a_med} ms, worst ${a_max} ms (${alert[*]})"
echo "reg add alone:                              median ${p_med} ms"
awk -v a="$a_med" -v p="$p_med" 'BEGIN { printf "ratio %.2f\n", a / p }'
read -r _ gaps _ gap_med _ gap_p99 _ gap_max < <(ctl heartbeat stop)
echo "UI thread meanwhile ($gaps beats of 10 ms): gap median ${gap_med} ms, p99 ${gap_p99} ms, worst ${gap_max} ms"

# 100 values at once, in one import.
file="$machine/burst.reg"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n'
  for i in $(seq 100); do printf '"Burst%d"="C:\\\\burst%d.exe"\r\n' "$i" "$i"; done
} >"$file"
ctl heartbeat start >/dev/null
reg import "$file"
seen=0
for _ in $(seq 3000); do
  id=$(approval_id 1 'burst')
  if [ -n "$id" ]; then answer "$id"; seen=$((seen + 1)); fi
  [ "$seen" -ge 100 ] && break
done
# The last Block is carried out after its click was answered.
for _ in $(seq 100); do
  left=$("$bin/reg" --machine "$machine" query "$run_key" | grep -c Burst || true)
  [ "$left" -eq 0 ] && break
  sleep 0.1
done
read -r _ gaps _ gap_med _ gap_p99 _ gap_max < <(ctl heartbeat stop)
echo "burst of 100: ${seen} approvals, ${left} values left"
echo "UI thread during the burst ($gaps beats of 10 ms): gap median ${gap_med} ms, p99 ${gap_p99} ms, worst ${gap_max} ms"
ctl quit >/dev/null || true
uptime
