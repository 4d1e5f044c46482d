#!/usr/bin/env bash
# bench/scan/deep_scan_memory.sh [BUILD] [FILES] [BIG]: peak resident memory of a deep scan
# (`enginectl scan --mode deep --files --advanced --registry`) of a machine with a tree of FILES
# files (default 20000) under the Windows folder, where a deep scan walks (each scan must have
# walked them all), and one folder of BIG files (default 100000; 0 for none), with 10 and
# with 32768 made-up definitions built by vdc, each using eight fields of several kinds. Prints
# "Maximum resident set size" of /usr/bin/time -v for each count.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
files=${2:-20000}
big=${3:-100000}
bin=$build/bin
source "$root/bench/support/built.sh"
built "$build" machine vdc enginectl Engine.so bench_files_SignatureWalk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$work/machine
"$bin/bench_files_SignatureWalk" tree "$machine" "$files"
windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
mv "$machine/drive_c/BenchTree" "$windows/BenchTree"
if [ "$big" -gt 0 ]; then
  mkdir -p "$machine/drive_c/WINDOWS/BigFolder"
  (cd "$machine/drive_c/WINDOWS/BigFolder" && seq -f 'entry%06g.dat' 1 "$big" | xargs touch)
fi
"$bin/machine" install "$machine" >/dev/null

source "$root/bench/support/definitions.sh"

for count in 10 32768; do
  bench_definitions "$root" "$bin/vdc" "$count" "$work/defs"
  cp "$work/defs/"Def*.vd1 "$machine/drive_c/Program Files/Vantrell/"
  [ -f "$work/defs/Def2.vd1" ] || rm -f "$machine/drive_c/Program Files/Vantrell/Def2.vd1"
  set +e
  /usr/bin/time -v "$bin/enginectl" --machine "$machine" scan --mode deep --files --advanced \
    --registry 2>"$work/time" >"$work/events"
  echo "exit $?" >"$work/status"
  set -e
  events=$(grep -c '^event ' "$work/events" || true)
  walked=$(grep -c '^event CurrentScannedFileFolder	.*\\BenchTree\\g[0-9]*\\f[0-9]*\\[pd][0-9]*\.\(exe\|dll\|txt\)$' "$work/events" || true)
  if [ "$walked" -lt "$files" ]; then
    echo "definitions $count: the deep scan walked $walked files of the tree's $files" >&2
    exit 1
  fi
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  echo "definitions $count: $(cat "$work/status"), peak RSS ${rss} KB, ${elapsed} elapsed, $events events, $walked files of the tree walked"
done
