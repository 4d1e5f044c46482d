#!/usr/bin/env bash
# bench/scan/wildcard_paths.sh [BUILD[,BUILD...]] [RUNS] [DEFINITIONS] [FILES]: what the definitions'
# wildcard paths cost a scan of files and folders when the system folder is full.
# 1. A machine whose
# system folder holds FILES files (5,000 by default; bench/support/system_folder.sh) and
# DEFINITIONS made-up definitions (32,768 by default) of the loaded mix of
# bench/support/definitions.sh, one in 32 of which holds a wildcard file path in the system folder
# (%SYS%\benchNw*.dll, field 40) and a wildcard folder path in Program Files (%PF%\BenchNW*, field
# 41), against the same definitions without those two fields. A deep and a quick scan of files and
# folders without the content walk (`enginectl scan --mode deep|quick --files`), each timed as a
# whole process, the two sides alternating, RUNS times (5 by default).
#    One file of the system folder and one folder of Program Files match a pattern each, and each
#    scan is checked first: with the patterns it finds both and announces every pattern of field
#    40, without them it finds neither and announces none.
# 2. 2,048 made-up threats, each naming a file of the system folder by its path (%SYS%\wildNNNN.dll,
#    none there), with a wildcard file path beside it (%SYS%\wildNNNNw*.dll) and without: the deep
#    scan of files and folders, checked alike (one file matches a pattern).
# Prints, for each build, the medians of CPU time (user + system) and of wall time of each side,
# with ÷ without for each scan, and the load average before and after.
# Measures the builds it is given (comma-separated, e.g. OLD,NEW): each has a machine of its own
# (a machine runs the engine installed in it), made alike, and each run scans with every build in turn.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
IFS=, read -r -a builds <<< "${1:-$root/build}"
runs=${2:-5}
count=${3:-32768}
files=${4:-5000}
source "$root/bench/support/built.sh"
source "$root/bench/support/median.sh"
for build in "${builds[@]}"; do built "$build" machine vdc enginectl Engine.so; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/bench/support/definitions.sh"
source "$root/bench/support/system_folder.sh"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

bench_definitions "$root" "${builds[0]}/bin/vdc" "$count" "$work/with"
bench_definitions "$root" "${builds[0]}/bin/vdc" "$count" "$work/without" --no-wildcards
# Definition N holds the patterns when N leaves 3 divided by 32: 3 is the first.
patterns=$(((count + 28) / 32))
wild=2048
# wild_definitions OUT [PATTERNS]: the 2,048 threats of item 2, with their patterns when asked.
wild_definitions() {
  sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$1.src"
  awk -v n="$wild" -v patterns="${2:-}" 'BEGIN {
    for (i = 0; i < n; i++) {
      printf "[threat]\nname = Wild.Threat.%d\ntype = 01 Spyware\nlevel = 02 High\naction = 1\n", i
      printf "desc = A made-up threat naming a file of the system folder.\n28 = %%SYS%%\\wild%04d.dll\n", i
      if (patterns != "") printf "40 = %%SYS%%\\wild%04dw*.dll\n", i
      printf "\n"
    } }' >> "$1.src"
  rm -rf "$1"
  "${builds[0]}/bin/vdc" build "$1.src" -o "$1" >/dev/null
}
wild_definitions "$work/wildwith" patterns
wild_definitions "$work/wildwithout"
if [ "$patterns" -lt 1 ]; then
  echo "$count definitions hold no wildcard path" >&2
  exit 1
fi
machines=()
for b in "${!builds[@]}"; do
  machine=$work/machine$b
  "${builds[$b]}/bin/machine" init "$machine" >/dev/null
  "${builds[$b]}/bin/machine" install "$machine" >/dev/null
  bench_system_folder "$machine" "$files"
  system=$(find "$machine/drive_c" -maxdepth 2 -iname system32 -type d | head -n 1)
  echo x > "$system/bench3wfound.dll"
  echo x > "$system/wild0003wfound.dll"
  mkdir -p "$machine/drive_c/Program Files/Bench3WFound"
  machines+=("$machine")
done
# A folder written a moment ago is listed again at every look (its listing may be stale).
sleep 2.2

scan() {  # BUILD-NUMBER MODE SIDE: sets took and cpu to the ms of one scan (wall, user + system)
  local b=$1 mode=$2 side=$3 start found40 found41 announced TIMEFORMAT='%3U %3S'
  local program="${machines[$b]}/drive_c/Program Files/Vantrell"
  rm -f "$program"/Def*.vd1
  cp "$work/$side/"Def*.vd1 "$program/"
  start=$(date +%s%N)
  { time "${builds[$b]}/bin/enginectl" --machine "${machines[$b]}" scan --mode "$mode" --files \
    > "$work/out" 2> "$work/err" || true; } 2> "$work/time"
  took=$((($(date +%s%N) - start) / 1000000))
  cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time")
  found40=$(grep -c '^event SpyFileFolderFound	[0-9]*	40	' "$work/out" || true)
  found41=$(grep -c '^event SpyFileFolderFound	[0-9]*	41	' "$work/out" || true)
  local want=0 want41=0 all=$patterns named=bench
  case $side in
    with) want=1 want41=1 ;;
    wildwith) want=1 all=$wild named=wild ;;
  esac
  [ "$want" = 1 ] || all=0
  announced=$(grep -ci "^event CurrentScannedFileFolder	C:\\\\WINDOWS\\\\system32\\\\$named[0-9]*w\\*\\.dll\$" "$work/out" || true)
  if [ "$found40" -ne "$want" ] || [ "$found41" -ne "$want41" ] || [ "$announced" -ne "$all" ]; then
    echo "$mode scan $side the patterns (${builds[$b]}): found $found40 files and $found41 folders, expected $want and $want41;" \
         "announced $announced patterns, expected $all" >&2
    exit 1
  fi
}

declare -A times cpus
for _ in $(seq "$runs"); do
  for mode in deep quick; do
    for side in with without; do
      for b in "${!builds[@]}"; do
        scan "$b" "$mode" "$side"
        times[$b.$mode.$side]+="$took "
        cpus[$b.$mode.$side]+="$cpu "
      done
    done
  done
  for side in wildwith wildwithout; do
    for b in "${!builds[@]}"; do
      scan "$b" deep "$side"
      times[$b.wild.$side]+="$took "
      cpus[$b.wild.$side]+="$cpu "
    done
  done
done

echo "definitions: $count ($patterns with a wildcard file path in the system folder and a wildcard folder path)," \
     "system folder: $files files more; runs: $runs (sides alternating); medians in ms"
for b in "${!builds[@]}"; do
  echo "== ${builds[$b]}"
  for mode in deep quick; do
    cw=$(printf '%s\n' ${cpus[$b.$mode.with]} | median)
    co=$(printf '%s\n' ${cpus[$b.$mode.without]} | median)
    tw=$(printf '%s\n' ${times[$b.$mode.with]} | median)
    to=$(printf '%s\n' ${times[$b.$mode.without]} | median)
    awk -v m="$mode" -v cw="$cw" -v co="$co" -v tw="$tw" -v to="$to" 'BEGIN {
      printf "%s scan of files and folders: CPU with the patterns %d, without %d: with / without %.2f;" \
             " wall %d / %d: %.2f\n", m, cw, co, cw / co, tw, to, tw / to }'
    echo "   CPU runs with: ${cpus[$b.$mode.with]}  without: ${cpus[$b.$mode.without]}"
  done
  cw=$(printf '%s\n' ${cpus[$b.wild.wildwith]} | median)
  co=$(printf '%s\n' ${cpus[$b.wild.wildwithout]} | median)
  tw=$(printf '%s\n' ${times[$b.wild.wildwith]} | median)
  to=$(printf '%s\n' ${times[$b.wild.wildwithout]} | median)
  awk -v n="$wild" -v cw="$cw" -v co="$co" -v tw="$tw" -v to="$to" 'BEGIN {
    printf "%d threats by path, deep scan of files and folders: CPU with %%SYS%%\\wildNNNNw*.dll beside %d, without %d:" \
           " with / without %.2f; wall %d / %d: %.2f\n", n, cw, co, cw / co, tw, to, tw / to }'
  echo "   CPU runs with: ${cpus[$b.wild.wildwith]}  without: ${cpus[$b.wild.wildwithout]}"
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
