#!/usr/bin/env bash
# bench/files/signature.sh [FILES] [BUILD]: times a deep signature walk of a tree of FILES files
# (default 100000) with 10 and with 32768 definitions, and `find -type f -printf '%s\n'` over the
# same tree, all warm; prints the times and the two ratios the walk is held to (at most 1.3 and 3).
set -euo pipefail
files=${1:-100000}
build=${2:-$(cd "$(dirname "$0")/../.." && pwd)/build}
driver=$build/bin/bench_files_SignatureWalk
[ -x "$driver" ] || driver=$build/bench/files/bench_files_SignatureWalk
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$driver" tree "$work/machine" "$files"
tree=$work/machine/drive_c/BenchTree

find_time() {
  local best=999 t s e
  for _ in 1 2 3 4; do
    s=$(date +%s.%N); find "$tree" -type f -printf '%s\n' >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    best=$(echo "if ($t < $best) $t else $best" | bc -l)
  done
  printf '%.3f\n' "$best"
}
f=$(find_time)
read -r w10 n10 < <("$driver" walk "$work/machine" 10)
read -r wbig nbig < <("$driver" walk "$work/machine" 32768)
echo "files:                     $files"
echo "find -printf:              ${f}s"
echo "walk, 10 definitions:      ${w10}s ($n10 found)"
echo "walk, 32768 definitions:   ${wbig}s ($nbig found)"
echo "32768 / 10 definitions:    $(echo "scale=2; $wbig / $w10" | bc -l) (at most 1.3)"
echo "walk (32768) / find:       $(echo "scale=2; $wbig / $f" | bc -l) (at most 3)"
