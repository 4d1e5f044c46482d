# Sourced by the program benchmarks: a machine with the installed program of a given build,
# started under Qt's offscreen platform with its automation on, and the helpers to drive it. A
# benchmark measures the build it is given and never builds.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$bench_root/bench/support/common.sh"

# The command line of a benchmark, "[COUNT] [RUNS] [BUILD...]", COUNT defaulting to $1: sets count,
# runs (3 by default) and builds (BUILD_DIR or build/ by default).
bench_args() {
  local default=$1
  shift
  count=${1:-$default}
  runs=${2:-3}
  shift $(($# < 2 ? $# : 2))
  builds=("$@")
  [ ${#builds[@]} -gt 0 ] || builds=("${BUILD_DIR:-$bench_root/build}")
}

# A new machine with the program of build folder $1 installed: sets machine and bin.
new_machine() {
  bin=$1/bin
  [ -x "$bin/Vantrell" ] || { echo "no program in $1 (build it first)" >&2; exit 1; }
  machine=$(mktemp -d "$bench_work/machine.XXXX")
  install_machine "$machine"
}

ctl() { "$bin/uictl" --machine "$machine" "$@"; }
reg() { "$bin/reg" --machine "$machine" "$@" >/dev/null; }

# start_program [NAME=VALUE...]: starts the program of the current machine, with those variables
# too, and waits for its window: sets pid.
start_program() {
  (cd "$machine" && exec env QT_QPA_PLATFORM=offscreen VANTRELL_AUTOMATION=1 VANTRELL_MACHINE="$machine" "$@" \
    "$machine/drive_c/Program Files/Vantrell/Vantrell.exe" >"$machine/program.log" 2>&1) &
  pid=$!
  bench_pids+=("$pid")
  for _ in $(seq 300); do ctl windows >/dev/null 2>&1 && return; sleep 0.2; done
  echo "the program did not start" >&2; exit 1
}

stop_program() {
  ctl quit >/dev/null 2>&1 || true
  wait "$pid" 2>/dev/null || true
}

# The longest gap of the heartbeat started before, in ms.
heartbeat_longest() {
  local _gaps _median _p99 longest
  read -r _ _gaps _ _median _ _p99 _ longest < <(ctl heartbeat stop)
  echo "$longest"
}
