#!/usr/bin/env bash
# bench/scan/deep_scan_memory.sh [BUILD] [FILES] [BIG] [RUNS]: what a big folder costs a deep scan
# (`enginectl scan --mode deep --files --advanced --registry`) in peak resident memory ("Maximum
# resident set size" of /usr/bin/time -v) and time. Every figure is a median of RUNS runs (3 by
# default), the sides of each comparison alternating within each run.
#   1. A machine with a tree of FILES files (20,000 by default) under the Windows folder, where a
#      deep scan walks, with and without one more folder of BIG empty files (100,000 by default)
#      there: what the big folder adds, with 10 and with 32,768 made-up definitions built by vdc.
#   2. 2 x BIG files in one folder under the Windows folder, against the same number spread over
#      1,000 folders (two machines, 10 definitions): the ratios one / spread of peak memory and time.
# Each scan is checked first: it must have announced every file of the tree and of the big
# folders. Prints the load average before and after.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
files=${2:-20000}
big=${3:-100000}
runs=${4:-3}
bin=$build/bin
source "$root/bench/support/common.sh"
built "$build" machine vdc enginectl Engine.so bench_files_SignatureWalk
work=$bench_work
load_before=$(load_average)
source "$root/bench/support/definitions.sh"
bench_definitions "$root" "$bin/vdc" 10 "$work/defs10"
bench_definitions "$root" "$bin/vdc" 32768 "$work/defs32768"

# make_machine NAME: a machine with the tree under its Windows folder; prints its Windows folder
make_machine() {
  local machine=$work/$1 windows
  "$bin/bench_files_SignatureWalk" tree "$machine" "$files"
  bench_system_folder "$machine"
  windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
  mv "$machine/drive_c/BenchTree" "$windows/BenchTree"
  "$bin/machine" install "$machine" >/dev/null
  echo "$windows"
}
use() {  # MACHINE COUNT: the definitions its next scans load
  bench_use_definitions "$work/defs$2" "$work/$1/drive_c/Program Files/Vantrell"
}
# scan MACHINE COUNT EXTRA: sets rss (KB) and took (ms) of one scan that must have announced the
# tree's files and EXTRA files of the big folders (named entry*.dat)
scan() {
  use "$1" "$2"
  set +e
  /usr/bin/time -v "$bin/enginectl" --machine "$work/$1" scan --mode deep --files --advanced --registry \
    2>"$work/time" >"$work/events"
  set -e
  local walked extra elapsed
  walked=$(grep -c '^event CurrentScannedFileFolder	.*\\BenchTree\\g[0-9]*\\f[0-9]*\\[pd][0-9]*\.\(exe\|dll\|txt\)$' "$work/events" || true)
  extra=$(grep -c '^event CurrentScannedFileFolder	.*\\entry[0-9]*\.dat$' "$work/events" || true)
  if [ "$walked" -lt "$files" ] || [ "$extra" -lt "$3" ]; then
    echo "$1, $2 definitions: the deep scan announced $walked of the tree's $files files and $extra of $3 in the big folders" >&2
    exit 1
  fi
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  took=$(echo "$elapsed" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%d", s * 1000 }')
}
fill() {  # FOLDER COUNT [FIRST]: COUNT empty files entryNNNNNN.dat
  mkdir -p "$1"
  (cd "$1" && seq -f 'entry%06g.dat' "${3:-1}" $((${3:-1} + $2 - 1)) | xargs touch)
}

# 1. one machine; the big folder moved in and out of the Windows folder
windows=$(make_machine plain)
fill "$work/BigFolder" "$big"
declare -A rss_of time_of
# A folder written a moment ago is listed again at every look (its listing may be stale).
sleep 2.2
for _ in $(seq "$runs"); do
  for count in 10 32768; do
    scan plain "$count" 0
    rss_of[without$count]+="$rss " time_of[without$count]+="$took "
    mv "$work/BigFolder" "$windows/BigFolder"
    scan plain "$count" "$big"
    rss_of[with$count]+="$rss " time_of[with$count]+="$took "
    mv "$windows/BigFolder" "$work/BigFolder"
  done
done

# 2. two machines: one folder of 2 x BIG files, and the same files in 1,000 folders
total=$((2 * big))
one=$(make_machine one)
fill "$one/OneFolder" "$total"
spread=$(make_machine spread)
per=$((total / 1000))
for f in $(seq 0 999); do fill "$spread/Spread/f$f" "$per" $((f * per + 1)); done
sleep 2.2
for _ in $(seq "$runs"); do
  scan one 10 "$total"
  rss_of[one]+="$rss " time_of[one]+="$took "
  scan spread 10 "$total"
  rss_of[spread]+="$rss " time_of[spread]+="$took "
done

m() { median_of $1; }
echo "tree: $files files under the Windows folder; big folder: $big files; runs: $runs, alternating; medians"
for count in 10 32768; do
  a=$(m "${rss_of[without$count]}") b=$(m "${rss_of[with$count]}")
  ta=$(m "${time_of[without$count]}") tb=$(m "${time_of[with$count]}")
  echo "1. $count definitions: peak without the big folder ${a} KB (${ta} ms), with it ${b} KB (${tb} ms):" \
       "the folder adds $(((b - a) / 1024)) MB   (KB without: ${rss_of[without$count]}; with: ${rss_of[with$count]})"
done
a=$(m "${rss_of[one]}") b=$(m "${rss_of[spread]}") ta=$(m "${time_of[one]}") tb=$(m "${time_of[spread]}")
echo "2. $total files, 10 definitions: in one folder ${a} KB, ${ta} ms; in 1,000 folders of $per ${b} KB, ${tb} ms"
awk -v a="$a" -v b="$b" -v ta="$ta" -v tb="$tb" \
  'BEGIN { printf "   ratio one / spread: memory %.2f, time %.2f\n", a / b, ta / tb }'
echo "   (KB one: ${rss_of[one]}; spread: ${rss_of[spread]}; ms one: ${time_of[one]}; spread: ${time_of[spread]})"
echo "load average before: $load_before, after: $(load_average)"
