# Sourced by the benchmark scripts (through common.sh, or alone by those with a work folder of
# their own): the median every figure is given as.
# The median of the numbers on standard input, or of the arguments.
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
median_of() { printf '%s\n' "$@" | median; }
