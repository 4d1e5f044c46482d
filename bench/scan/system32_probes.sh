#!/usr/bin/env bash
# bench/scan/system32_probes.sh [BUILD] [DEFINITIONS] [RUNS]: DEFINITIONS made-up definitions
# (5,000 by default), each naming one file of the system folder by a file path (%SYS%\...), timed
# through `enginectl scan --mode deep --files` on one machine in three states, alternating, RUNS
# times each (3 by default):
#   small: the system folder as a new machine has it (a few files), none of the named files;
#   big:   the same folder holding DEFINITIONS other files, none of the named ones;
#   found: the same folder holding the DEFINITIONS named files, each a finding.
# Prints the medians, the ratios big/small and found/small, the cost of one finding
# ((found - big) / DEFINITIONS) and the load average. Measures the build it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
count=${2:-5000}
runs=${3:-3}
bin=$build/bin
source "$root/bench/support/built.sh"
built "$build" machine vdc enginectl Engine.so
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
machine=$work/machine
"$bin/machine" init "$machine" >/dev/null
"$bin/machine" install "$machine" >/dev/null
system=$(find "$machine/drive_c" -maxdepth 2 -iname system32 -type d | head -n 1)
[ -n "$system" ] || { echo "no system folder in the machine" >&2; exit 1; }

sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$work/defs.src"
awk -v n="$count" 'BEGIN {
  for (i = 0; i < n; i++) {
    printf "[threat]\nname = Probe.Threat.%d\ntype = 01 Spyware\nlevel = 02 High\naction = 1\n", i
    printf "desc = A made-up threat naming one file of the system folder.\n"
    printf "28 = %%SYS%%\\probe%05d.dll\n\n", i
  }
}' >> "$work/defs.src"
"$bin/vdc" build "$work/defs.src" -o "$work/defs" >/dev/null
cp "$work/defs/"Def*.vd1 "$machine/drive_c/Program Files/Vantrell/"
[ -f "$work/defs/Def2.vd1" ] || rm -f "$machine/drive_c/Program Files/Vantrell/Def2.vd1"

state() {  # small | big | found: what the system folder holds besides its own files
  rm -f "$system"/other*.dll "$system"/probe*.dll
  case $1 in
    big) (cd "$system" && seq -f 'other%05g.dll' 0 $((count - 1)) | xargs touch) ;;
    found) (cd "$system" && seq -f 'probe%05g.dll' 0 $((count - 1)) | xargs touch) ;;
  esac
  # A folder changed a moment ago is listed again at every probe (its listing may be stale):
  # measure the folder as a running machine has it.
  sleep 2.2
}
scan() {  # prints "<ms> <findings>"
  local start end found
  start=$(date +%s%N)
  found=$("$bin/enginectl" --machine "$machine" scan --mode deep --files | grep -c '^event SpyFileFolderFound' || true)
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $found"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

declare -A times
for _ in $(seq "$runs"); do
  for s in small big found; do
    state "$s"
    read -r ms found < <(scan)
    want=0
    [ "$s" = found ] && want=$count
    if [ "$found" -ne "$want" ]; then
      echo "$s: $found findings, expected $want" >&2
      exit 1
    fi
    times[$s]+="$ms "
  done
done
small=$(printf '%s\n' ${times[small]} | median)
big=$(printf '%s\n' ${times[big]} | median)
found=$(printf '%s\n' ${times[found]} | median)
echo "definitions: $count, runs: $runs"
echo "system folder of its own files only (median ms): $small"
echo "with $count other files (median ms): $big"
echo "with the $count named files, all found (median ms): $found"
awk -v a="$big" -v b="$small" 'BEGIN { printf "ratio big / small: %.2f\n", a / b }'
awk -v a="$found" -v b="$small" 'BEGIN { printf "ratio found / small: %.2f\n", a / b }'
awk -v a="$found" -v b="$big" -v n="$count" 'BEGIN { printf "one finding (found - big): %.1f us\n", (a - b) * 1000 / n }'
awk -v a="$found" -v b="$small" -v n="$count" 'BEGIN { printf "one probe found against one probe of the small folder: %.1f us\n", (a - b) * 1000 / n }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
