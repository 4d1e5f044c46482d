# Sourced by the benchmark scripts: a benchmark measures the build it is given and never builds.
# built BUILD PROGRAM...: stops the script unless BUILD/bin holds every PROGRAM.
built() {
  local build=$1 program
  shift
  for program in "$@"; do
    if [ ! -e "$build/bin/$program" ]; then
      echo "$build/bin/$program is missing: build first (cmake --build $build)" >&2
      exit 1
    fi
  done
}
