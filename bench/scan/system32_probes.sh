#!/usr/bin/env bash
# bench/scan/system32_probes.sh [BUILD[,BUILD...]] [DEFINITIONS] [RUNS]: the cost of one finding. DEFINITIONS
# made-up definitions (5,000 by default), each naming one file of the system folder by a file path
# (%SYS%\probeNNNNN.dll), and a deep scan with every phase (`enginectl scan --mode deep --memory
# --registry --cookies --files --advanced`), timed as a whole process on one machine in four
# states, alternating, RUNS times each (5 by default):
#   empty: the system folder as the benchmarks' machines have it (bench/support/system_folder.sh:
#          thousands of files, as on a real machine): nothing found;
#   none:  the same folder holding DEFINITIONS other files (otherNNNNN.dll): nothing found, and
#          the same files to list and walk as below;
#   half:  half of the named files and half of the other files: DEFINITIONS / 2 found;
#   found: the DEFINITIONS named files: every one found.
# Each scan is checked first: its findings (events and threats) and the files of the system folder
# its content walk announced. Prints the medians of each state, the cost of one finding against the
# same folder with nothing found ((found - none) / DEFINITIONS, and half's), the same against the
# folder without the files ((found - empty) / DEFINITIONS), what the other files cost a scan that
# probes the folder (none / empty, and its cost an entry), the same in CPU time (user + system: the
# wall time of a loaded machine varies more than these costs), and the load average before and
# after. FILE_BYTES (0 by default: empty files) gives every added file that many bytes (not a
# program): files a program reads, not only lists.
# Measures the builds it is given (comma-separated): each has a machine of its own (a machine runs
# the engine installed in it), made alike and holding the same files, and each state is scanned by
# every build in turn. Prints the figures of each build. KEEP=1 keeps the work folder (its machines,
# in the last state, for a profiler's runs) and prints where it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
IFS=, read -r -a builds <<< "${1:-$root/build}"
count=${2:-5000}
runs=${3:-5}
half=$((count / 2))
file_bytes=${FILE_BYTES:-0}
source "$root/bench/support/built.sh"
source "$root/bench/support/median.sh"
for build in "${builds[@]}"; do built "$build" machine vdc enginectl Engine.so; done
work=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
  trap 'echo "work folder kept: $work"' EXIT
else
  trap 'rm -rf "$work"' EXIT
fi
source "$root/bench/support/definitions.sh"
source "$root/bench/support/system_folder.sh"
bench_definitions "$root" "${builds[0]}/bin/vdc" "$count" "$work/defs" --mix system-files
machines=() systems=()
for b in "${!builds[@]}"; do
  machine=$work/machine$b
  "${builds[$b]}/bin/machine" init "$machine" >/dev/null
  bench_system_folder "$machine"
  "${builds[$b]}/bin/machine" install "$machine" >/dev/null
  system=$(find "$machine/drive_c" -maxdepth 2 -iname system32 -type d | head -n 1)
  [ -n "$system" ] || { echo "no system folder in the machine" >&2; exit 1; }
  own=$(find "$system" -maxdepth 1 -type f | wc -l)
  cp "$work/defs/"Def*.vd1 "$machine/drive_c/Program Files/Vantrell/"
  [ -f "$work/defs/Def2.vd1" ] || rm -f "$machine/drive_c/Program Files/Vantrell/Def2.vd1"
  machines+=("$machine") systems+=("$system")
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

make_files() {  # NAME... in the current folder, FILE_BYTES bytes each
  if [ "$file_bytes" -eq 0 ]; then touch "$@"; return; fi
  python3 -c 'import sys
data = bytes(i % 251 for i in range(int(sys.argv[1])))
for name in sys.argv[2:]:
    with open(name, "wb") as out: out.write(data)' "$file_bytes" "$@"
}
export -f make_files
export file_bytes
state() {  # empty | none | half | found: what the system folders hold besides their own files
  local system
  for system in "${systems[@]}"; do
    rm -f "$system"/other*.dll "$system"/probe*.dll
    case $1 in
      none) (cd "$system" && seq -f 'other%05g.dll' 0 $((count - 1)) | xargs bash -c 'make_files "$@"' _) ;;
      half) (cd "$system" && seq -f 'probe%05g.dll' 0 $((half - 1)) | xargs bash -c 'make_files "$@"' _ &&
             seq -f 'other%05g.dll' "$half" $((count - 1)) | xargs bash -c 'make_files "$@"' _) ;;
      found) (cd "$system" && seq -f 'probe%05g.dll' 0 $((count - 1)) | xargs bash -c 'make_files "$@"' _) ;;
    esac
  done
  # A folder changed a moment ago is listed again at every look (its listing may be stale):
  # measure the folder as a running machine has it.
  sleep 2.2
}
expected() {  # STATE: the findings it must give, then the extra files of the system folder it holds
  case $1 in
    empty) echo "0 0" ;;
    none) echo "0 $count" ;;
    half) echo "$half $count" ;;
    found) echo "$count $count" ;;
  esac
}
scan() {  # STATE BUILD-NUMBER: sets took and cpu to the ms of one scan (wall, user + system); stops the benchmark when it did not do the work
  local start found threats walked extra system_files want_found want_extra TIMEFORMAT='%3U %3S'
  start=$(date +%s%N)
  { time "${builds[$2]}/bin/enginectl" --machine "${machines[$2]}" scan --mode deep --memory --registry --cookies --files --advanced \
    > "$work/out" 2> "$work/err" || true; } 2> "$work/time"
  took=$((($(date +%s%N) - start) / 1000000))
  cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time")
  found=$(grep -c '^event SpyFileFolderFound	[0-9]*	28	' "$work/out" || true)
  threats=$(grep -c '^threat .*Probe\.Threat\.' "$work/out" || true)
  # The direct-path pass announces every named path once, there or not; the content walk each file
  # it lists.
  system_files=$(grep -ci '^event CurrentScannedFileFolder	C:\\WINDOWS\\system32\\[^\\]*$' "$work/out" || true)
  extra=$(grep -ci '^event CurrentScannedFileFolder	C:\\WINDOWS\\system32\\\(other\|probe\)[0-9]*\.dll$' "$work/out" || true)
  extra=$((extra - count))
  walked=$((system_files - count))
  read -r want_found want_extra < <(expected "$1")
  if [ "$found" -ne "$want_found" ] || [ "$threats" -ne "$want_found" ]; then
    echo "$1: $found findings and $threats threats, expected $want_found" >&2
    exit 1
  fi
  if [ "$extra" -ne "$want_extra" ] || [ "$walked" -lt $((own + want_extra)) ]; then
    echo "$1: the content walk announced $walked files of the system folder ($extra added), expected $((own + want_extra)) ($want_extra)" >&2
    exit 1
  fi
}

declare -A times cpus
for _ in $(seq "$runs"); do
  for s in empty none half found; do
    state "$s"
    for b in "${!builds[@]}"; do
      scan "$s" "$b"
      times[$b.$s]+="$took "
      cpus[$b.$s]+="$cpu "
    done
  done
done
echo "definitions: $count, each naming a file of the system folder ($file_bytes bytes each); runs: $runs (states alternating)"
for b in "${!builds[@]}"; do
for s in empty none half found; do
  declare "m_$s=$(printf '%s\n' ${times[$b.$s]} | median)"
  declare "c_$s=$(printf '%s\n' ${cpus[$b.$s]} | median)"
done
echo "== ${builds[$b]}"
echo "deep scan, every phase, the system folder as made (median ms): $m_empty   runs: ${times[$b.empty]}"
echo "with $count other files, 0 found (median ms): $m_none   runs: ${times[$b.none]}"
echo "with $half named and $((count - half)) other files, $half found (median ms): $m_half   runs: ${times[$b.half]}"
echo "with the $count named files, all found (median ms): $m_found   runs: ${times[$b.found]}"
awk -v a="$m_found" -v b="$m_none" -v n="$count" \
  'BEGIN { printf "one finding, %d found against 0 found with the same files ((found - none) / %d): %.1f us\n", n, n, (a - b) * 1000 / n }'
awk -v a="$m_half" -v b="$m_none" -v n="$half" \
  'BEGIN { printf "one finding, %d found against 0 found with the same files ((half - none) / %d): %.1f us\n", n, n, (a - b) * 1000 / n }'
awk -v a="$m_found" -v b="$m_empty" -v n="$count" \
  'BEGIN { printf "one finding with its file, against the folder without the files ((found - empty) / %d): %.1f us\n", n, (a - b) * 1000 / n }'
awk -v a="$m_none" -v b="$m_empty" -v n="$count" \
  'BEGIN { printf "the folder with %d other files against the folder as made (none / empty): %.2f, %.1f us an entry\n", n, a / b, (a - b) * 1000 / n }'
echo "CPU, user + system (median ms): empty $c_empty, none $c_none, half $c_half, found $c_found   runs: empty ${cpus[$b.empty]}none ${cpus[$b.none]}"
awk -v a="$c_none" -v b="$c_empty" -v n="$count" \
  'BEGIN { printf "the same in CPU (none / empty): %.2f, %.1f us an entry\n", a / b, (a - b) * 1000 / n }'
awk -v a="$c_found" -v b="$c_none" -v n="$count" \
  'BEGIN { printf "one finding in CPU ((found - none) / %d): %.1f us\n", n, (a - b) * 1000 / n }'
done
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
