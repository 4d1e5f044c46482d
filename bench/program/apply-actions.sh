#!/usr/bin/env bash
# bench/program/apply-actions.sh [RUNS]: the longest time the window's loop stands still while
# Apply actions quarantines four threats (the test threat, Fictional.BrowserPal, Fictional.KeyNote
# and Fictional.DialMate, each with files, folders or keys to back up and remove), in the installed
# program under Qt's offscreen platform. The UI-thread heartbeat (a 10 ms timer, `uictl
# heartbeat`) runs from just before "IDC_FS_Action" until the outcome is shown; its longest gap is
# the longest pause. Both sides from one run, on fresh machines, RUNS times each (default 5):
#   before  the engine's calls made on the window's thread (VANTRELL_ACTIONS_ON_WINDOW_THREAD=1)
#   after   the engine's calls made on the actions' own thread, as the program does
# Each run first checks that the work was done: four quarantine entries, the threats gone.
# Measures the build it is given (BUILD_DIR, default build/); never builds. Prints medians, the
# ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-5}
. "$root/bench/program/bench-lib.sh"
built "$build" Vantrell uictl reg machine
put() { mkdir -p "$(dirname "$1")"; printf '%s' "$2" >"$1"; }

# One run: prints the longest gap in ms; $1 is "before" or "after".
one_run() {
  new_machine "$build"
  local c="$machine/drive_c"
  put "$c/Documents and Settings/User/Desktop/vantrell-test-threat.txt" 'VANTRELL-HARMLESS-SPYWARE-TEST-FILE!'
  reg add 'HKCU\Software\Vantrell Test Threat' /v TestValue /d 1 /f
  for i in $(seq 20); do put "$c/Program Files/BrowserPal/offer$i.dat" "$(head -c 200000 /dev/urandom | base64)"; done
  put "$c/WINDOWS/knote.exe" "$(head -c 2000000 /dev/urandom | base64)"
  for i in $(seq 20); do put "$c/WINDOWS/KeyNoteLogs/log$i.txt" "keys $i"; done
  reg add 'HKLM\Software\DialMate' /v Number /d 0900 /f
  for i in $(seq 50); do reg add "HKLM\\Software\\DialMate\\Line$i" /v Number /d "09$i" /f; done
  local inline=0
  [ "$1" = before ] && inline=1
  start_program VANTRELL_ACTIONS_ON_WINDOW_THREAD=$inline
  ctl fscommand main IDC_FS_Scan >/dev/null
  ctl fscommand main IDC_FS_ScanDeep >/dev/null
  ctl wait scan _root.AbortScan Proceed --timeout 300 >/dev/null
  ctl fscommand scan IDC_FS_Abort >/dev/null
  local rows=0
  for _ in $(seq 300); do
    rows=$(ctl grid | grep -c '^row' || true)
    [ "$rows" -ge 4 ] && break
    sleep 0.1
  done
  [ "$rows" -eq 4 ] || { echo "$1: $rows threats found, not 4" >&2; exit 1; }
  ctl fscommand main SelectAll 2 >/dev/null
  ctl heartbeat start >/dev/null
  ctl fscommand main IDC_FS_Action >/dev/null
  ctl wait main _root.resultmsg 1 --timeout 300 >/dev/null
  local gaps
  gaps=$(ctl heartbeat stop)
  local entries
  entries=$(find "$c/Program Files/Vantrell/Quarantine" -mindepth 1 -maxdepth 1 -type d | wc -l)
  if [ "$entries" -ne 4 ] || [ -e "$c/WINDOWS/knote.exe" ] || [ -e "$c/Program Files/BrowserPal" ] ||
    "$bin/reg" --machine "$machine" query 'HKLM\Software\DialMate' >/dev/null 2>&1; then
    echo "$1: the actions were not all done ($entries entries): $(ctl var main _root.message)" >&2
    exit 1
  fi
  stop_program
  rm -rf "$machine"
  echo "$gaps" | awk '{print $NF}'
}

declare -a before=() after=()
for _ in $(seq "$runs"); do
  before+=("$(one_run before)")
  after+=("$(one_run after)")
done
b=$(median_of "${before[@]}")
a=$(median_of "${after[@]}")
echo "longest pause of the window's loop while Apply actions quarantines 4 threats ($runs runs each)"
echo "before (engine calls on the window's thread): median ${b} ms (${before[*]})"
echo "after  (engine calls on their own thread):    median ${a} ms (${after[*]})"
awk -v a="$a" -v b="$b" 'BEGIN { printf "ratio after/before %.2f\n", (b > 0 ? a / b : 0) }'
uptime
