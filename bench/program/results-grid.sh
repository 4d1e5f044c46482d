#!/usr/bin/env bash
# bench/program/results-grid.sh [THREATS] [RUNS] [BUILD...]: definitions of THREATS made-up threats
# (10,000 by default) each naming a registry key, all planted; a quick scan (registry only) finds
# them. From "Proceed" on: the time until the grid lists every threat, and the UI thread's
# longest pause meanwhile (`uictl heartbeat`). The baseline is the same steps in the same program
# with 10 of the keys planted. Each BUILD folder (BUILD_DIR or build/ by default) is measured as
# it is, several (an older one first) in turns, RUNS times each (3 by default). Checks that the
# grid lists the threats found. Prints medians, the ratio and the load average, and with several
# builds the unpolled pause of each side by side with the first's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
small=10
. "$root/bench/program/bench-lib.sh"
bench_args 10000 "$@"
threats=$count

# The definitions source (the shipped tables, made-up threats) and the files that plant the keys.
python3 - "$root/resources/definitions/vantrell.defs" "$bench_work" "$threats" "$small" <<'PY'
import os, sys
shipped, work, total, small = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
tables = open(shipped).read().split("[threat]")[0]
with open(os.path.join(work, "bench.defs"), "w") as out:
    out.write("[definitions]\nseparator = 31\nheader = bench\nfiles = 2\n\n")
    out.write(tables[tables.index("[table 0]"):])
    for i in range(total):
        out.write("[threat]\nfile = %d\nname = Bench.Grid.%05d\ntype = 01 Spyware\nlevel = 0%d Level\n"
                  "action = Remove\ndesc = A made-up threat.\n14 = HKEY_CURRENT_USER\\Software\\BenchGrid\\K%05d\n\n"
                  % (1 + i % 2, i, 1 + i % 4, i))
for name, count in (("small.reg", small), ("all.reg", total)):
    with open(os.path.join(work, name), "w", newline="") as out:
        out.write("Windows Registry Editor Version 5.00\r\n\r\n")
        for i in range(count):
            out.write("[HKEY_CURRENT_USER\\Software\\BenchGrid\\K%05d]\r\n\r\n" % i)
PY

# Threat rows the grid lists (its "row" lines).
rows() { ctl grid | grep -c '^row' || true; }

scan_to_proceed() {
  ctl fscommand main IDC_FS_Scan >/dev/null
  ctl fscommand main IDC_FS_ScanQuick >/dev/null
  ctl wait scan _root.AbortScan Proceed --timeout 600 >/dev/null
  sleep 0.5
}

# "Proceed" after a scan: prints "<ms until the grid lists $1 threats> <longest pause in ms>".
proceed() {
  local want=$1 start elapsed listed=0 pause
  scan_to_proceed
  ctl heartbeat start >/dev/null
  sleep 0.3
  start=$(date +%s%N)
  ctl fscommand scan IDC_FS_Abort >/dev/null
  for _ in $(seq 6000); do
    listed=$(rows)
    [ "$listed" -ge "$want" ] && break
    sleep 0.005
  done
  elapsed=$(ms_since "$start")
  sleep 0.3
  pause=$(heartbeat_longest)
  [ "$listed" -eq "$want" ] || { echo "the grid lists $listed threats, not $want" >&2; exit 1; }
  ctl fscommand main IDC_FS_CloseResults >/dev/null
  echo "$elapsed $pause"
}

# The pause alone, without polling the grid (the poll runs on the UI thread too), over the 3 s
# after "Proceed"; the grid must list every threat by then.
pause_only() {
  local pause
  scan_to_proceed
  ctl heartbeat start >/dev/null
  sleep 0.3
  ctl fscommand scan IDC_FS_Abort >/dev/null
  sleep 3
  pause=$(heartbeat_longest)
  [ "$(rows)" -eq "$1" ] || { echo "the grid does not list $1 threats 3 s after Proceed" >&2; exit 1; }
  ctl fscommand main IDC_FS_CloseResults >/dev/null
  echo "$pause"
}

echo "threats: $threats, baseline: $small, runs: $runs"
# Every build's program is started first and the runs go from build to build in turns, so that
# each side meets the same load.
machines=(); bins=(); pids=()
for build in "${builds[@]}"; do
  new_machine "$build"
  "$bin/vdc" build "$bench_work/bench.defs" -o "$machine/drive_c/Program Files/Vantrell" >/dev/null
  for value in 'Is Scan Files Folders' 'Is Scan Memory' 'Is Scan Cookies'; do
    reg add 'HKCU\Software\Vantrell\Settings\Vantrell Options' /v "$value" /d False /f
  done
  start_program
  reg import "$bench_work/small.reg"
  machines+=("$machine"); bins+=("$bin"); pids+=("$pid")
done
use_build() { machine=${machines[$1]}; bin=${bins[$1]}; pid=${pids[$1]}; }
sides=$(seq 0 $((${#builds[@]} - 1)))
declare -A base_t base_p big_t big_p big_q loads
for _ in $(seq "$runs"); do
  for i in $sides; do
    use_build "$i"
    read -r t p < <(proceed "$small"); base_t[$i]+="$t "; base_p[$i]+="$p "
  done
done
for i in $sides; do use_build "$i"; reg import "$bench_work/all.reg"; done
for _ in $(seq "$runs"); do
  for i in $sides; do
    use_build "$i"
    read -r t p < <(proceed "$threats"); big_t[$i]+="$t "; big_p[$i]+="$p "
    big_q[$i]+="$(pause_only "$threats") "
    loads[$i]+="$(cut -d' ' -f1 /proc/loadavg) "
  done
done
for i in $sides; do use_build "$i"; stop_program; done
for i in $sides; do
  read -ra bts <<<"${base_t[$i]}"; read -ra bps <<<"${base_p[$i]}"
  read -ra gts <<<"${big_t[$i]}"; read -ra gps <<<"${big_p[$i]}"; read -ra gqs <<<"${big_q[$i]}"
  bt=$(median_of "${bts[@]}"); bp=$(median_of "${bps[@]}")
  gt=$(median_of "${gts[@]}"); gp=$(median_of "${gps[@]}")
  gq=$(median_of "${gqs[@]}")
  echo "build ${builds[$i]}"
  echo "  Proceed -> grid lists $small threats: median ${bt} ms (${bts[*]}); longest pause ${bp} ms"
  echo "  Proceed -> grid lists $threats threats: median ${gt} ms (${gts[*]}); longest pause ${gp} ms (grid polled)"
  echo "  longest pause after Proceed, grid not polled: median ${gq} ms (${gqs[*]})"
  awk -v a="$gt" -v b="$bt" 'BEGIN { printf "  ratio to the baseline: %.2f\n", a / (b > 0 ? b : 1) }'
  echo "  load average: $(load_average) (1-minute load after each run: ${loads[$i]% })"
done
# Side by side: each build against the first one given (the older one).
if [ ${#builds[@]} -gt 1 ]; then
  read -ra first <<<"${big_q[0]}"; f=$(median_of "${first[@]}")
  echo "side by side, longest pause after Proceed (grid not polled), against ${builds[0]}:"
  for i in $sides; do
    read -ra these <<<"${big_q[$i]}"; q=$(median_of "${these[@]}")
    awk -v q="$q" -v f="$f" -v b="${builds[$i]}" -v l="${loads[$i]% }" \
      'BEGIN { printf "  %-40s %7.1f ms  ratio %.2f  (load %s)\n", b, q, q / (f > 0 ? f : 1), l }'
  done
  echo "  load average: $(load_average)"
fi
