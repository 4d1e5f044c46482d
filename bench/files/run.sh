#!/usr/bin/env bash
# bench/files/run.sh [FILES] [FOLDERS] [NAMES]: builds a machine of FILES files in FOLDERS folders
# (default 100000 in 1000) and times the name pass of NAMES definition names (default 5000) over
# every folder against a plain listing of those folders; prints the ratio of one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
source "$root/bench/support/built.sh"
built "$build" bench_files
BENCH_FILES=${1:-100000} BENCH_FOLDERS=${2:-1000} BENCH_NAMES=${3:-5000} \
  "$build/bin/bench_files"
