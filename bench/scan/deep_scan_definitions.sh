#!/usr/bin/env bash
# bench/scan/deep_scan_definitions.sh [BUILD] [FILES] [RUNS]: one machine holding a tree of FILES
# files (100,000 by default) under the Windows folder, where a deep scan walks, and made-up
# definitions built by vdc, each with eight fields of several kinds. Times through enginectl, as a
# scan runs (its listener prints every event), alternating, RUNS times each (3 by default):
#   1. a whole deep scan (registry, cookies, files and folders with the content walk) with 10 and
#      with 32,768 definitions: the ratio 32,768 / 10; once through enginectl, and once in the
#      engine as the program runs it, the definitions loaded and the scan run through COM with a
#      listener that takes every event as the scan page does (bench_scan_DeepScan, medians of RUNS);
#   2. the name and path passes alone (a deep scan of files and folders without the content walk)
#      with 32,768 definitions, against `find` of the same drive: their ratio; once through
#      enginectl, whose listener prints every event, and once in the engine as the program runs
#      them, with a listener that takes every event as the scan page does
#      (bench_scan_NamePathPasses, the fastest of RUNS).
# Before it reports, checks that each whole scan walked every file of the tree and that the
# passes announced every probe ("CurrentScannedFileFolder" events). Measures the build it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
files=${2:-100000}
runs=${3:-3}
bin=$build/bin
source "$root/bench/support/built.sh"
built "$build" machine vdc enginectl Engine.so bench_files_SignatureWalk bench_scan_NamePathPasses bench_scan_DeepScan
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$work/machine
"$bin/bench_files_SignatureWalk" tree "$machine" "$files"
"$bin/machine" install "$machine" >/dev/null
windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
mv "$machine/drive_c/BenchTree" "$windows/BenchTree"
program="$machine/drive_c/Program Files/Vantrell"

source "$root/bench/support/definitions.sh"
bench_definitions "$root" "$bin/vdc" 10 "$work/defs10"
bench_definitions "$root" "$bin/vdc" 32768 "$work/defs32768"
use() {  # COUNT: the definitions the next scans load
  rm -f "$program"/Def*.vd1
  cp "$work/defs$1/"Def*.vd1 "$program/"
}

ms() { echo $((($(date +%s%N) - $1) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
# A folder written a moment ago is listed again at every probe (its listing may be stale).
sleep 2.2
events=$work/events

# The events of the run before are removed before the clock starts: truncating a file of a hundred
# megabytes written a moment ago costs tens of milliseconds, which would land in the next run.
whole() {  # COUNT: sets took to the ms of a whole deep scan; checks the files it walked
  use "$1"
  local start walked
  rm -f "$events"
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" scan --mode deep --registry --cookies --files --advanced \
    > "$events" || true
  took=$(ms "$start")
  walked=$(grep -c '^event CurrentScannedFileFolder	.*\\BenchTree\\g[0-9]*\\f[0-9]*\\[pd][0-9]*\.\(exe\|dll\|txt\)$' "$events" || true)
  if [ "$walked" -lt "$files" ]; then
    echo "deep scan with $1 definitions walked $walked files of the tree, not $files" >&2
    exit 1
  fi
}
passes() {  # sets took to the ms of the name and path passes at 32,768 definitions; checks the probes
  use 32768
  local start probes
  rm -f "$events"
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" scan --mode deep --files > "$events" || true
  took=$(ms "$start")
  probes=$(grep -c '^event CurrentScannedFileFolder' "$events" || true)
  if [ "$probes" -lt $((32768 * 3)) ]; then
    echo "the passes announced $probes probes" >&2
    exit 1
  fi
  echo "$probes" > "$work/probes"
}
find_drive() {
  local start
  start=$(date +%s%N)
  find "$machine/drive_c" > /dev/null
  took=$(ms "$start")
}

inprocess() {  # sets took to the ms of the passes in the engine; checks the events delivered
  local events
  read -r took events < <("$bin/bench_scan_NamePathPasses" "$machine" 32768 "$runs")
  if [ "$events" -lt $((32768 * 3)) ]; then
    echo "the passes in the engine delivered $events events" >&2
    exit 1
  fi
  echo "$events" > "$work/events_inprocess"
}

wholeinprocess() {  # sets in10 and inbig to "<median ms> <median ms loading>"; checks the files walked
  local defs=$machine/drive_c/BenchDefinitions f10 fbig line
  mkdir -p "$defs/10" "$defs/32768"
  cp "$work/defs10/"Def*.vd1 "$defs/10/"
  cp "$work/defs32768/"Def*.vd1 "$defs/32768/"
  { read -r f10; read -r fbig; } < <("$bin/bench_scan_DeepScan" "$machine" "$runs" BenchTree \
    'C:\BenchDefinitions\10\' 'C:\BenchDefinitions\32768\')
  rm -rf "$defs"
  for line in "$f10" "$fbig"; do
    set -- $line
    if [ "${5:-0}" -lt "$files" ]; then
      echo "deep scan in the engine walked ${5:-no} files of the tree, not $files" >&2
      exit 1
    fi
  done
  in10=$f10 inbig=$fbig
}

t10=() tbig=() tpass=() tfind=()
for _ in $(seq "$runs"); do
  whole 10; t10+=("$took")
  whole 32768; tbig+=("$took")
  passes; tpass+=("$took")
  find_drive; tfind+=("$took")
done
m10=$(printf '%s\n' "${t10[@]}" | median)
mbig=$(printf '%s\n' "${tbig[@]}" | median)
mpass=$(printf '%s\n' "${tpass[@]}" | median)
mfind=$(printf '%s\n' "${tfind[@]}" | median)
inprocess
wholeinprocess
echo "files: $files under the Windows folder, runs: $runs"
echo "whole deep scan, 10 definitions (median ms): $m10"
echo "whole deep scan, 32768 definitions (median ms): $mbig"
awk -v a="$mbig" -v b="$m10" 'BEGIN { printf "ratio 32768 / 10: %.2f\n", a / b }'
read -r e10 l10 _ <<< "$in10"
read -r ebig lbig _ <<< "$inbig"
echo "whole deep scan in the engine, with a page's listener, 10 definitions (median ms): $e10 (loading $l10)"
echo "whole deep scan in the engine, with a page's listener, 32768 definitions (median ms): $ebig (loading $lbig)"
awk -v a="$ebig" -v b="$e10" 'BEGIN { printf "ratio in the engine 32768 / 10: %.2f\n", a / b }'
echo "name and path passes, 32768 definitions, with the listener (median ms): $mpass ($(cat "$work/probes") \"current file\" events)"
echo "find of the same drive (median ms): $mfind"
awk -v a="$mpass" -v b="$mfind" 'BEGIN { printf "ratio passes / find: %.2f\n", a / b }'
echo "name and path passes in the engine, 32768 definitions, with a page's listener (fastest ms): $took ($(cat "$work/events_inprocess") \"current file\" events)"
awk -v a="$took" -v b="$mfind" 'BEGIN { printf "ratio passes in the engine / find: %.2f\n", a / b }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
