# Sourced by the benchmark scripts: a work folder removed at the end (with the programs started
# into bench_pids ended first), the helpers every figure is made with, and new machines. A
# benchmark measures the build it is given and never builds.
source "$(dirname "${BASH_SOURCE[0]}")/built.sh"
source "$(dirname "${BASH_SOURCE[0]}")/system_folder.sh"
source "$(dirname "${BASH_SOURCE[0]}")/median.sh"

bench_work=$(mktemp -d)
bench_pids=()
bench_cleanup() {
  for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$bench_work"
}
trap bench_cleanup EXIT

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# install_machine DIR: a new machine in DIR, its system folder full as a real one is, with the
# product of $bin installed.
install_machine() {
  "$bin/machine" init "$1" >/dev/null
  bench_system_folder "$1"
  "$bin/machine" install "$1" >/dev/null
}
