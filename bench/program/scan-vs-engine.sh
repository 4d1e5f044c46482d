#!/usr/bin/env bash
# bench/program/scan-vs-engine.sh [DEFINITIONS] [RUNS] [BUILD...]: the program's deep scan against
# enginectl's, same machine, same phases (memory, registry, cookies, files and folders with the
# signature walk: "Is Advanced Scan" on), with DEFINITIONS made-up definitions (32,768 by default)
# that use every field kind a definitions file can hold, field 12 included, none matching
# (bench/support/definitions.sh). For each tree of TREES (environment, "20000 100000" by default:
# files in folders of 100 under the Windows folder), RUNS rounds (3 by default), the sides
# alternating in each round:
#   - enginectl's whole deep scan, its events printed to a file, as a process;
#   - the program (Qt's offscreen platform, automation on) left alone 3 s: the window's longest
#     pause then is its idle floor (`uictl heartbeat`);
#   - the program's deep scan, from the scan page's "Deep scan" until "Proceed" shows, with the
#     window's longest pause over it;
#   - the same scan again, its title followed so that the longest pause is taken phase by phase
#     (a pause at a phase's turn may count in either, a phase shorter than a poll in the next; the
#     polls cost the scan, so it is not timed).
# Checks that both sides did the same work: the program's counts of scanned registry items and of
# files, folders and cookies equal enginectl's events of those kinds, and cover the tree. Prints
# the medians, program / enginectl, each phase's longest pause against the idle floor; then the
# registry phase alone through enginectl with and without the field-12 values (wall and CPU time,
# peak memory; the no-phase scan, the process and the definitions' load, beside them), and the
# field-12 matcher's build cost by the number of texts (bench_scan_MatcherBuild, when built).
# Each BUILD folder (BUILD_DIR or build/ by default) is measured as it is; the load average is
# printed with every figure. PHASES=0 leaves the scans phase by phase out.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/program/bench-lib.sh"
. "$root/bench/support/definitions.sh"
bench_args 32768 "$@"
definitions=$count
trees=${TREES:-20000 100000}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

# The definitions once, with and without field 12, by the first build's compiler.
bench_definitions "$root" "${builds[0]}/bin/vdc" "$definitions" "$bench_work/defs" --mix every-field
bench_definitions "$root" "${builds[0]}/bin/vdc" "$definitions" "$bench_work/defs-notext" --mix every-field --no-text

tree() {  # FILES: the tree of FILES files, 100 to a folder, made once
  [ -d "$bench_work/tree$1" ] && return
  python3 - "$bench_work/tree$1" "$1" <<'PY'
import os, sys
base, total = sys.argv[1], int(sys.argv[2])
for d in range((total + 99) // 100):
    folder = os.path.join(base, "d%04d" % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(min(100, total - d * 100)):
        with open(os.path.join(folder, "f%03d.txt" % f), "w") as out:
            out.write("x")
PY
}

use() {  # SET: the definitions the next scans load (defs or defs-notext)
  rm -f "$machine/drive_c/Program Files/Vantrell/"Def*.vd1
  cp "$bench_work/$1/"Def*.vd1 "$machine/drive_c/Program Files/Vantrell/"
}

engine_scan() {  # prints "<ms> <reg items> <files, folders and cookies>"
  local start took events=$bench_work/events rc=0
  rm -f "$events"
  start=$(date +%s%N)
  "$bin/enginectl" --machine "$machine" scan --mode deep --memory --registry --cookies --files --advanced \
    > "$events" || rc=$?
  took=$(ms_since "$start")
  [ "$rc" -le 1 ] || { echo "enginectl failed ($rc)" >&2; exit 1; }
  echo "$took $(grep -c '^event CurrentScannedRegItem' "$events" || true)" \
       "$(grep -c '^event CurrentScanned\(FileFolder\|Cookie\)' "$events" || true)"
}

idle() {  # longest pause over $1 seconds of a program left alone
  ctl heartbeat start >/dev/null
  sleep "$1"
  heartbeat_longest
}

program_scan() {  # prints "<ms> <longest pause> <reg items> <files, folders and cookies>"
  local start elapsed pause
  ctl fscommand main IDC_FS_Scan >/dev/null
  sleep 0.5
  ctl heartbeat start >/dev/null
  start=$(date +%s%N)
  ctl fscommand main IDC_FS_ScanDeep >/dev/null
  ctl wait scan _root.AbortScan Proceed --timeout 900 >/dev/null
  elapsed=$(ms_since "$start")
  pause=$(heartbeat_longest)
  echo "$elapsed $pause $(ctl var scan _root.SRI | tr -dc '0-9') $(ctl var scan _root.SFF | tr -dc '0-9')"
  ctl fscommand scan IDC_FS_Abort >/dev/null
  sleep 0.5
}

# A scan whose title is followed: appends "<title>=<longest pause>" per phase to phase_pauses.
program_phases() {
  local title last pause
  ctl fscommand main IDC_FS_Scan >/dev/null
  sleep 0.5
  # Until the first phase's title: the definitions' load.
  last=$(ctl var scan _root.ScanNowTitle 2>/dev/null || true)
  local before=$last
  ctl heartbeat start >/dev/null
  ctl fscommand main IDC_FS_ScanDeep >/dev/null
  while :; do
    title=$(ctl var scan _root.ScanNowTitle 2>/dev/null || true)
    if [ "$title" != "$last" ]; then
      pause=$(heartbeat_longest)
      ctl heartbeat start >/dev/null
      [ "$last" = "$before" ] && last="(start: the definitions' load)"
      phase_pauses+=("$last=$pause")
      last=$title
    fi
    # Asked at every poll: "Proceed" may show only after the last title did, or with it.
    if [ "$(ctl var scan _root.AbortScan)" = Proceed ]; then
      title=$(ctl var scan _root.ScanNowTitle 2>/dev/null || true)
      if [ "$title" != "$last" ]; then
        phase_pauses+=("$last=$(heartbeat_longest)")
        ctl heartbeat start >/dev/null
      fi
      break
    fi
  done
  heartbeat_longest >/dev/null
  ctl fscommand scan IDC_FS_Abort >/dev/null
  sleep 0.5
}

echo "definitions: $definitions of every field kind; trees: $trees; runs: $runs; load average: $(load_average)"
for build in "${builds[@]}"; do
  echo "build $build"
  for files in $trees; do
    tree "$files"
    new_machine "$build"
    windows=$(find "$machine/drive_c" -maxdepth 1 -iname windows -type d | head -n 1)
    cp -r "$bench_work/tree$files" "$windows/BenchTree"
    use defs
    reg add 'HKCU\Software\Vantrell\Settings\Vantrell Options' /v 'Is Advanced Scan' /d True /f
    # A folder written a moment ago is listed again at every look.
    sleep 2.2
    start_program
    sleep 2
    e_t=(); p_t=(); p_p=(); i_p=(); phase_pauses=()
    for r in $(seq "$runs"); do
      read -r et ereg efiles < <(engine_scan)
      i=$(idle 3)
      read -r pt pp preg pfiles < <(program_scan)
      [ "$preg" = "$ereg" ] && [ "$pfiles" = "$efiles" ] || {
        echo "the sides did different work: registry items $preg / $ereg, files, folders and cookies $pfiles / $efiles" >&2
        exit 1
      }
      [ "$pfiles" -ge "$files" ] || { echo "the scans counted $pfiles files, fewer than the $files of the tree" >&2; exit 1; }
      e_t+=("$et"); p_t+=("$pt"); p_p+=("$pp"); i_p+=("$i")
      echo "  $files files, run $r: enginectl ${et} ms, program ${pt} ms (longest pause ${pp} ms, idle floor ${i} ms);" \
           "both: $ereg registry items, $efiles files, folders and cookies; load $(load_average)"
      [ "${PHASES:-1}" = 0 ] || program_phases
    done
    stop_program
    et=$(printf '%s\n' "${e_t[@]}" | median)
    pt=$(printf '%s\n' "${p_t[@]}" | median)
    pp=$(printf '%s\n' "${p_p[@]}" | median)
    ip=$(printf '%s\n' "${i_p[@]}" | median)
    echo "  $files files: deep scan, medians: enginectl $et ms, program $pt ms; program / enginectl: $(ratio "$pt" "$et")"
    echo "  $files files: longest pause over the scan $pp ms, idle floor $ip ms: $(ratio "$pp" "$ip")x"
    declare -A seen=()
    for entry in "${phase_pauses[@]}"; do
      name=${entry%=*}
      [ -n "${seen[$name]:-}" ] && continue
      seen[$name]=1
      values=$(for e in "${phase_pauses[@]}"; do if [ "${e%=*}" = "$name" ]; then echo "${e##*=}"; fi; done | tr '\n' ' ')
      m=$(printf '%s\n' $values | median)
      echo "    phase \"$name\": longest pause median $m ms ($values), $(ratio "$m" "$ip")x the idle floor"
    done
    unset seen
    echo "  load average: $(load_average)"
  done

  # The registry phase alone, with and without field 12, the sides alternating; and no phase.
  new_machine "$build"
  declare -A reg_runs=()
  for r in $(seq "$runs"); do
    for set in defs defs-notext; do
      use "$set"
      for phases in "--registry" ""; do
        /usr/bin/time -f '%e %U %S %M' -o "$bench_work/time" \
          "$bin/enginectl" --machine "$machine" scan --mode deep $phases > /dev/null || true
        read -r wall user sys peak < "$bench_work/time"
        reg_runs[$set$phases]+="$(awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN { printf "%d:%d", w * 1000, (u + s) * 1000 }'):$peak "
      done
    done
  done
  field() { for e in ${reg_runs[$1]}; do echo "$e" | cut -d: -f"$2"; done | median; }
  for set in defs defs-notext; do
    label=$([ "$set" = defs ] && echo "with field 12   " || echo "without field 12")
    echo "  registry phase alone, $label: wall $(field "$set--registry" 1) ms, CPU $(field "$set--registry" 2) ms," \
         "peak RSS $(field "$set--registry" 3) KB; no phase: wall $(field "$set" 1) ms, CPU $(field "$set" 2) ms," \
         "peak RSS $(field "$set" 3) KB"
  done
  echo "  registry phase, with / without field 12: CPU $(ratio "$(field defs--registry 2)" "$(field defs-notext--registry 2)")," \
       "peak RSS $(ratio "$(field defs--registry 3)" "$(field defs-notext--registry 3)")"
  unset reg_runs
  if [ -x "$build/bin/bench_scan_MatcherBuild" ]; then
    echo "  field-12 matcher's build by texts held:"
    "$build/bin/bench_scan_MatcherBuild" --benchmark_min_time=0.2s 2>/dev/null | grep '^Build' | sed 's/^/    /'
  fi
  echo "  load average: $(load_average)"
done
