#!/usr/bin/env bash
# bench/program/scan/deep-scan.sh [FILES] [RUNS]: a deep scan of every phase on a machine holding
# FILES files (100,000 by default) under the Windows folder, where a deep scan walks, started
# through the program by uictl and ended when "Proceed" shows, against the same scan through
# enginectl, alternating, RUNS times each (3 by default); each scan must have walked every file;
# then how long an Abort takes to be honoured, and how often the counters change on the screen
# during a scan. Prints the medians, their ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${BUILD_DIR:-$root/build}
files=${1:-100000}
runs=${2:-3}
. "$root/bench/program/bench-lib.sh"
built "$build" Vantrell uictl enginectl machine regsvr32 Engine.so reg
new_machine "$build"
windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
python3 - "$windows/BenchData" "$files" <<'PY'
import os, sys
base, total = sys.argv[1], int(sys.argv[2])
per = 500
for d in range((total + per - 1) // per):
    folder = os.path.join(base, "d%04d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(min(per, total - d * per)):
        with open(os.path.join(folder, "f%03d.txt" % f), "w") as out:
            out.write("x")
PY
# Every phase, and the signature walk over every file.
reg add 'HKCU\Software\Vantrell\Settings\Vantrell Options' /v 'Is Advanced Scan' /d True /f
start_program
program_times=()
engine_times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/bin/enginectl" --machine "$machine" scan --mode deep --memory --registry --cookies --files \
    --advanced --custom-folder 'C:\' >"$machine/events" || true
  engine_times+=($(ms_since "$start"))
  walked=$(grep -c '^event CurrentScannedFileFolder	.*\\BenchData\\d[0-9]*\\f[0-9]*\.txt$' "$machine/events" || true)
  if [ "$walked" -lt "$files" ]; then
    echo "enginectl's deep scan walked $walked files of the $files" >&2
    exit 1
  fi
  ctl fscommand main IDC_FS_Scan >/dev/null
  start=$(date +%s%N)
  ctl fscommand main IDC_FS_ScanDeep >/dev/null
  ctl wait scan _root.AbortScan Proceed --timeout 600 >/dev/null
  program_times+=($(ms_since "$start"))
  # The files counter counts every file and folder examined, the tree's files among them.
  counted=$(ctl var scan _root.SFF | tr -dc '0-9')
  if [ "${counted:-0}" -lt "$files" ]; then
    echo "the program's deep scan counted ${counted:-0} files and folders, fewer than the $files walked" >&2
    exit 1
  fi
  ctl fscommand scan IDC_FS_Abort >/dev/null
  sleep 0.5
done
engine=$(median_of "${engine_times[@]}")
through=$(median_of "${program_times[@]}")

# Abort: one second into a deep scan, the time until "Proceed" shows.
ctl fscommand main IDC_FS_Scan >/dev/null
ctl fscommand main IDC_FS_ScanDeep >/dev/null
sleep 1
start=$(date +%s%N)
ctl fscommand scan IDC_FS_Abort >/dev/null
ctl wait scan _root.AbortScan Proceed --timeout 60 >/dev/null
abort=$(ms_since "$start")
ctl fscommand scan IDC_FS_Abort >/dev/null
sleep 0.5

# Counters: the files counter read every 20 ms for 2 seconds of a deep scan's files phase.
ctl fscommand main IDC_FS_Scan >/dev/null
ctl fscommand main IDC_FS_ScanDeep >/dev/null
ctl wait scan _root.ScanNowTitle 'Scanning Files and Folders' --timeout 120 >/dev/null || true
last="" changes=0 reads=0
end=$(($(date +%s%N) + 2000000000))
while [ "$(date +%s%N)" -lt "$end" ]; do
  value=$(ctl var scan _root.SFF)
  reads=$((reads + 1))
  [ "$value" != "$last" ] && changes=$((changes + 1))
  last=$value
  sleep 0.02
done
final=$(ctl var scan _root.SFF)
ctl fscommand scan IDC_FS_Abort >/dev/null || true

echo "files: $files, runs: $runs"
echo "deep scan, enginectl (median ms): $engine"
echo "deep scan, program to Proceed (median ms): $through"
awk -v a="$through" -v b="$engine" 'BEGIN { printf "ratio program / enginectl: %.2f\n", a / b }'
echo "abort honoured after (ms, including uictl round trips): $abort"
echo "files counter: $changes changes seen in 2 s over $reads reads; last value $final"
echo "load average: $(load_average)"
