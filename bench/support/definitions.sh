# Sourced by the scan benchmark scripts.
# bench_definitions ROOT VDC COUNT OUT: builds with VDC, into the folder OUT, the shipped header of
# ROOT's definitions and COUNT made-up threats, each using eight fields of several kinds.
bench_definitions() {
  local root=$1 vdc=$2 count=$3 out=$4
  sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$out.src"
  awk -v n="$count" 'BEGIN {
    for (i = 0; i < n; i++) {
      printf "[threat]\nname = Bench.Threat.%d\ntype = 01 Spyware\nlevel = 02 High\naction = 1\n", i
      printf "desc = A made-up threat number %d used to weigh the loaded definitions.\n", i
      printf "01 = bench%d.exe\n02 = Bench Folder %d\n14 = HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench Threat %d\n", i, i, i
      printf "15 = benchproc%d.exe\n21 = Bench Company %d\n25 = Bench Product %d\n", i, i, i
      printf "28 = %%PF%%\\Bench Threat %d\\bench.dll\n16 = Bench|benchcookie%d\n\n", i, i
    }
  }' >> "$out.src"
  rm -rf "$out"
  "$vdc" build "$out.src" -o "$out" >/dev/null
}
