#!/usr/bin/env bash
# bench/program/scan-loop.sh [FILES] [RUNS] [BUILD...]: the window's loop during a deep scan of every
# phase in the program (Qt's offscreen platform), started as the scan page's "Deep scan" starts it
# and followed until "Proceed" shows: the UI thread's longest pause over the whole scan (`uictl
# heartbeat`), against the same program's longest pause while it stands idle just after, for as
# long as that scan took (the idle floor: the longest gap of a window grows with its length, so both
# windows are equally long). The machine holds FILES files (20,000 by default) in folders of 100 under
# the Windows folder, where a deep scan walks, and DEFINITIONS made-up definitions (environment,
# 32,768 by default; 0 keeps the shipped ones). RUNS scans (3 by default). Each BUILD folder
# (BUILD_DIR or build/ by default) is measured as it is, several (an older one first) in turns.
# Checks that each scan counted every file of the tree. Prints both sides of every run with the
# lines the scan added to the program's error log (a definition the scan cannot read is logged,
# and that is then part of what is timed), their medians, the ratio and the load average.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/program/bench-lib.sh"
. "$root/bench/support/definitions.sh"
bench_args 20000 "$@"
files=$count
definitions=${DEFINITIONS:-32768}

# The tree: FILES files, 100 to a folder.
python3 - "$bench_work/tree" "$files" <<'PY'
import os, sys
base, total = sys.argv[1], int(sys.argv[2])
for d in range((total + 99) // 100):
    folder = os.path.join(base, "d%03d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(min(100, total - d * 100)):
        with open(os.path.join(folder, "f%03d.txt" % f), "w") as out:
            out.write("x")
PY

# Longest pause over $1 ms of a program left alone.
idle() {
  ctl heartbeat start >/dev/null
  sleep "$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')"
  heartbeat_longest
}

# Lines of the program's error log.
logged() {
  local log="$machine/drive_c/Program Files/Vantrell/Errors.txt"
  if [ -f "$log" ]; then wc -l < "$log"; else echo 0; fi
}

# One deep scan: prints "<ms until Proceed> <longest pause ms> <error lines logged>".
scan() {
  local start elapsed pause counted errors
  errors=$(logged)
  ctl fscommand main IDC_FS_Scan >/dev/null
  sleep 0.5
  ctl heartbeat start >/dev/null
  start=$(date +%s%N)
  ctl fscommand main IDC_FS_ScanDeep >/dev/null
  ctl wait scan _root.AbortScan Proceed --timeout 600 >/dev/null
  elapsed=$(ms_since "$start")
  pause=$(heartbeat_longest)
  counted=$(ctl var scan _root.SFF | tr -dc '0-9')
  [ "${counted:-0}" -ge "$files" ] || { echo "the deep scan counted ${counted:-0} files and folders, fewer than the $files of the tree" >&2; exit 1; }
  errors=$(($(logged) - errors))
  ctl fscommand scan IDC_FS_Abort >/dev/null
  # What the scan leaves to free goes before the idle floor is taken.
  sleep 2
  echo "$elapsed $pause $errors"
}

echo "files: $files, definitions: ${definitions/#0/shipped}, runs: $runs"
for build in "${builds[@]}"; do
  new_machine "$build"
  windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
  cp -r "$bench_work/tree" "$windows/BenchLoop"
  if [ "$definitions" -gt 0 ]; then
    bench_definitions "$root" "$bin/vdc" "$definitions" "$bench_work/defs"
    rm -f "$machine/drive_c/Program Files/Vantrell/"Def*.vd1
    cp "$bench_work/defs/"Def*.vd1 "$machine/drive_c/Program Files/Vantrell/"
  fi
  # Every phase, and the signature walk over every file.
  reg add 'HKCU\Software\Vantrell\Settings\Vantrell Options' /v 'Is Advanced Scan' /d True /f
  start_program
  sleep 2
  idle_p=(); scan_t=(); scan_p=()
  for r in $(seq "$runs"); do
    read -r t p e < <(scan)
    i=$(idle "$t")
    idle_p+=("$i"); scan_t+=("$t"); scan_p+=("$p")
    echo "  run $r: deep scan ${t} ms, longest pause ${p} ms, ${e} error lines logged; idle floor ${i} ms"
  done
  stop_program
  ip=$(printf '%s\n' "${idle_p[@]}" | median)
  st=$(printf '%s\n' "${scan_t[@]}" | median)
  sp=$(printf '%s\n' "${scan_p[@]}" | median)
  echo "build $build"
  echo "  deep scan: median ${st} ms (${scan_t[*]}); longest pause median ${sp} ms (${scan_p[*]})"
  echo "  idle, as long: longest pause median ${ip} ms (${idle_p[*]})"
  awk -v a="$sp" -v b="$ip" 'BEGIN { printf "  longest pause, scan / idle floor: %.2f\n", a / (b > 0 ? b : 1) }'
  echo "  load average: $(load_average)"
done
