#!/usr/bin/env bash
# bench/scan/deep_scan_definitions.sh [BUILD[,BUILD...]] [FILES] [RUNS]: what 32,768 definitions cost a deep
# scan against 10. One machine holding a tree of FILES files (100,000 by default; 20,000 makes 200
# folders of 100) under the Windows folder, where a deep scan walks, and made-up definitions built
# by vdc with bench/support/definitions.sh, which use every field kind a definitions file holds
# (field 12 included), none matching. Every figure is a median of RUNS runs (5 by default), the
# sides of each comparison alternating within each run:
#   1. a whole deep scan through enginectl (registry, cookies, files and folders with the content
#      walk), with 10 and with 32,768 definitions: the ratio 32,768 / 10; and its split, from the
#      same scan without phases (the process, its engine objects and the definitions load) and
#      without the content walk (adding the passes before the walk): load, passes, walk;
#   2. the name and path passes (a deep scan of files and folders without the content walk) with
#      32,768 definitions through enginectl, against `find` of the same drive printing every file's
#      size (so it reads every entry's attributes, as the passes' listings do), both as processes;
#      and the passes alone, without the load (passes minus the no-phase scan), against it too;
#   3. the whole deep scan in the engine as the program runs it, through COM with a listener that
#      takes every event as the scan page does (bench_scan_DeepScan: 10 and 32,768 alternating);
#   4. the floor the events set: the passes' "current file" texts made and printed by enginectl's
#      printer with nothing else (bench_scan_EventFloor), and the lowest ratio of item 1 they leave
#      were the load's growth and these events all that 32,768 definitions added.
# Before it reports, checks that each whole scan walked every file of the tree and that the passes
# announced every probe ("CurrentScannedFileFolder" events). Prints the load average before and
# after. Measures the builds it is given (comma-separated, e.g. OLD,NEW): each has a machine of its
# own (a machine runs the engine installed in it), made alike from the same tree and definitions;
# in item 1 each run scans with every build in turn, and the report ends with the builds side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
IFS=, read -r -a builds <<< "${1:-$root/build}"
files=${2:-100000}
runs=${3:-5}
source "$root/bench/support/built.sh"
source "$root/bench/support/median.sh"
for build in "${builds[@]}"; do
  built "$build" machine vdc enginectl Engine.so bench_files_SignatureWalk bench_scan_DeepScan bench_scan_EventFloor
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"${builds[0]}/bin/bench_files_SignatureWalk" tree "$work/tree" "$files"
source "$root/bench/support/system_folder.sh"
bench_system_folder "$work/tree"
machines=()
for b in "${!builds[@]}"; do
  machine=$work/machine$b
  cp -a "$work/tree" "$machine"
  "${builds[$b]}/bin/machine" install "$machine" >/dev/null
  windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
  mv "$machine/drive_c/BenchTree" "$windows/BenchTree"
  machines+=("$machine")
done
rm -rf "$work/tree"
pick() {  # B: the next steps measure build B on its machine
  bin=${builds[$1]}/bin machine=${machines[$1]}
  program="$machine/drive_c/Program Files/Vantrell"
}
pick 0

source "$root/bench/support/definitions.sh"
bench_definitions "$root" "$bin/vdc" 10 "$work/defs10"
bench_definitions "$root" "$bin/vdc" 32768 "$work/defs32768"
use() {  # COUNT: the definitions the next scans load
  rm -f "$program"/Def*.vd1
  cp "$work/defs$1/"Def*.vd1 "$program/"
}

ms() { echo $((($(date +%s%N) - $1) / 1000000)); }
# A folder written a moment ago is listed again at every look (its listing may be stale).
sleep 2.2
events=$work/events

# The events of the run before are removed before the clock starts: truncating a file of a hundred
# megabytes written a moment ago costs tens of milliseconds, which would land in the next run.
scan() {  # COUNT KIND: sets took to the ms of one deep scan: none (no phase), passes, whole
  use "$1"
  local start walked probes
  local -a phases=()
  case $2 in
    passes) phases=(--registry --cookies --files) ;;
    whole) phases=(--registry --cookies --files --advanced) ;;
  esac
  rm -f "$events"
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" scan --mode deep "${phases[@]}" > "$events" || true
  took=$(ms "$start")
  case $2 in
    none)
      if grep -q '^event Current' "$events"; then
        echo "the scan without phases scanned something" >&2
        exit 1
      fi ;;
    passes)
      probes=$(grep -c '^event CurrentScannedFileFolder' "$events" || true)
      if [ "$probes" -lt $(($1 * 3)) ]; then
        echo "the passes with $1 definitions announced $probes probes" >&2
        exit 1
      fi
      echo "$probes" > "$work/probes$1" ;;
    whole)
      walked=$(grep -c '^event CurrentScannedFileFolder	.*\\BenchTree\\g[0-9]*\\f[0-9]*\\[pd][0-9]*\.\(exe\|dll\|txt\)$' "$events" || true)
      if [ "$walked" -lt "$files" ]; then
        echo "deep scan with $1 definitions walked $walked files of the tree, not $files" >&2
        exit 1
      fi ;;
  esac
}
find_drive() {  # sets took to the ms of find printing the size of every file of the drive
  local start count
  start=$(date +%s%N)
  count=$(find "$machine/drive_c" -type f -printf '%s\n' | wc -l)
  took=$(ms "$start")
  if [ "$count" -lt "$files" ]; then
    echo "find listed $count files" >&2
    exit 1
  fi
}

declare -A t
for _ in $(seq "$runs"); do
  for count in 10 32768; do
    for kind in whole none passes; do
      for b in "${!builds[@]}"; do
        pick "$b"
        scan "$count" "$kind"
        t[$b$kind$count]+="$took "
      done
    done
  done
  find_drive
  t[find]+="$took "
done
m() { printf '%s\n' ${t[$1]} | median; }
m_find=$(m find)

inprocess() {  # sets in10 and inbig to "<median ms> <median ms loading>"; checks the files walked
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
  in10=$(echo "$f10" | cut -d' ' -f1-2) inbig=$(echo "$fbig" | cut -d' ' -f1-2)
}
floor() {  # COUNT: sets fl to "<median ms> <events> <bytes>": the passes' "current file" events alone
  use "$1"
  "$bin/enginectl" --machine "$machine" scan --mode deep --registry --cookies --files > "$work/passes$1" || true
  fl=$("$bin/bench_scan_EventFloor" "$work/passes$1" "$work/floor.out" "$runs")
  rm -f "$work/passes$1"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "files: $files under the Windows folder; definitions of every field kind (bench/support/definitions.sh);" \
     "runs: $runs, sides alternating; medians in ms"
summary=()
for b in "${!builds[@]}"; do
  pick "$b"
  for key in whole10 whole32768 none10 none32768 passes10 passes32768; do
    declare "m_$key=$(m "$b$key")"
    t[$key]=${t[$b$key]}
  done
  inprocess
  floor 10; floor10=$fl
  floor 32768; floor32768=$fl
  echo "== build ${builds[$b]}"
  echo "1. whole deep scan through enginectl, 10 definitions: $m_whole10   runs: ${t[whole10]}"
  echo "   whole deep scan through enginectl, 32768 definitions: $m_whole32768   runs: ${t[whole32768]}"
  echo "   ratio 32768 / 10: $(ratio "$m_whole32768" "$m_whole10")"
  for count in 10 32768; do
    none=m_none$count passes=m_passes$count whole=m_whole$count
    echo "   split at $count definitions: process, engine objects and definitions load ${!none}," \
         "passes before the walk $((${!passes} - ${!none})), content walk $((${!whole} - ${!passes}))" \
         "  (no phase: ${t[none$count]}; passes: ${t[passes$count]})"
  done
  echo "2. name and path passes through enginectl, 32768 definitions: $m_passes32768 ($(cat "$work/probes32768") \"current file\" events)"
  echo "   find -type f -printf '%s\\n' of the same drive: $m_find   runs: ${t[find]}"
  echo "   ratio passes / find: $(ratio "$m_passes32768" "$m_find")"
  echo "   the passes without the process and the load ($m_passes32768 - $m_none32768): $((m_passes32768 - m_none32768))," \
       "ratio to find: $(ratio $((m_passes32768 - m_none32768)) "$m_find")"
  echo "3. whole deep scan in the engine with a page's listener, 10 definitions: ${in10% *} (loading ${in10#* })"
  echo "   whole deep scan in the engine with a page's listener, 32768 definitions: ${inbig% *} (loading ${inbig#* })"
  echo "   ratio in the engine 32768 / 10: $(ratio "${inbig% *}" "${in10% *}")"
  echo "4. the floor the passes' \"current file\" events set through enginectl: each text made and printed by enginectl's printer, nothing else"
  for count in 10 32768; do
    f=floor$count
    set -- ${!f}
    echo "   $count definitions: $1 ms for $2 events, $3 bytes"
  done
  floor_ms() { local f=floor$1; echo "${!f%% *}"; }
  lowest=$((m_whole10 + m_none32768 - m_none10 + $(floor_ms 32768) - $(floor_ms 10)))
  echo "   lowest whole scan with 32768 definitions, all else free: 10 definitions' $m_whole10 + the load's growth" \
       "$((m_none32768 - m_none10)) + the events' $(($(floor_ms 32768) - $(floor_ms 10))) = $lowest;" \
       "lowest ratio 32768 / 10: $(ratio "$lowest" "$m_whole10")"
  summary+=("$(printf '%-40s %6s %6s %6s %6s %8s %6s' "${builds[$b]}" "$m_whole10" "$m_whole32768" \
    "$(ratio "$m_whole32768" "$m_whole10")" "$((m_none32768 - m_none10))" "$(ratio "${inbig% *}" "${in10% *}")" \
    "$(ratio "$lowest" "$m_whole10")")")
done
echo "side by side: whole deep scan through enginectl, 10 and 32768 definitions (ms), ratio, the load's growth (ms)," \
     "ratio in the engine, lowest ratio"
printf '%-40s %6s %6s %6s %6s %8s %6s\n' build 10 32768 ratio load engine lowest
printf '%s\n' "${summary[@]}"
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
