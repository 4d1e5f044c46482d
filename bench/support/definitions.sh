# Sourced by the scan benchmark scripts.
# bench_definitions ROOT VDC COUNT OUT: builds with VDC, into the folder OUT, the shipped header of
# ROOT's definitions and COUNT made-up threats that match nothing. Every field kind a definitions
# file can hold is used, in about the proportions of a real database: each threat has a file name,
# a folder name, a registry key, a value, a registry text (field 12), a process, a company, a
# product, a checksum and size, a file path, a folder path and a cookie; one in four also the other
# names, paths, version texts, value data, process file texts and a path with its digest (sizes
# spread over megabytes, as a real database's are); one in
# thirty-two also a wildcard path, key, value and process fragment and the fields no scan reads.
bench_definitions() {
  local root=$1 vdc=$2 count=$3 out=$4
  sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$out.src"
  awk -v n="$count" 'BEGIN {
    for (i = 0; i < n; i++) {
      printf "[threat]\nname = Bench.Threat.%d\ntype = 01 Spyware\nlevel = 02 High\naction = 1\n", i
      printf "desc = A made-up threat number %d used to weigh the loaded definitions.\n", i
      printf "01 = bench%d.exe\n02 = Bench Folder %d\n", i, i
      printf "12 = Bench Toolbar Text %d\n", i
      printf "13 = HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run<14>Bench Run %d\n", i
      printf "14 = HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench Threat %d\n", i
      printf "15 = benchproc%d.exe\n16 = Bench|benchcookie%d\n", i, i
      printf "21 = Bench Company %d\n25 = Bench Product %d\n", i, i
      printf "27 = %d<14>%d\n", 100000 + i, 1048576 + i * 977
      printf "28 = %%PF%%\\Bench Threat %d\\bench.dll\n29 = %%PF%%\\Bench Threat %d\n", i, i
      if (i % 4 == 1) {
        printf "03 = bench%d_helper.dll\n04 = Bench Offers %d\n05 = bench%d_update.exe\n", i, i, i
        printf "06 = BenchCache%d\n07 = bench%d.ini\n08 = BenchSkins%d\n", i, i, i
        printf "09 = bench%d_uninst.exe\n10 = BenchData%d\n", i, i
        printf "17 = HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run<14>Bench %d<14>bench%d.exe\n", i, i
        printf "22 = Bench Soft %d\n23 = benchorig%d.exe\n24 = Bench Internal %d\n", i, i, i
        printf "26 = Bench background service %d\n", i
        printf "30 = %%SYS%%\\bench%d_helper.dll\n31 = %%AD%%\\BenchCache%d\n", i, i
        printf "32 = %%WIN%%\\bench%d.exe\n33 = %%WIN%%\\BenchLogs%d\n", i, i
        printf "34 = %%TMP%%\\bench%d.dat\n35 = %%TMP%%\\BenchTemp%d\n", i, i
        printf "36 = %%STARTUP%%\\bench%d.lnk\n37 = %%PROGRAMS%%\\Bench %d\n", i, i
        printf "45 = Bench Company %d\n46 = Bench Internal %d\n47 = Bench Product %d\n", i, i, i
        printf "48 = Bench process %d\n49 = %d<14>%d\n", i, 200000 + i, 1048576 + i * 983
        printf "50 = %%PF%%\\Bench Threat %d\\bench.dat|%d|%032x\n", i, 4096 + i, i
      }
      if (i % 32 == 3) {
        printf "11 = unused\n18 = 127.0.0.1 bench%d.example\n19 = bench%d.example\n", i, i
        printf "20 = {%08d-2222-3333-4444-555555555555}\n38 = unused\n", i
        printf "39 = %%WIN%%\\bench%dold*.*\n40 = %%SYS%%\\bench%dw*.dll\n41 = %%PF%%\\Bench%dW*\n", i, i, i
        printf "42 = HKEY_CURRENT_USER\\Software\\Bench%dW*\n", i
        printf "43 = HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run<14>bench%dw*\n", i
        printf "44 = *benchfrag%d\n", i
      }
      printf "\n"
    }
  }' >> "$out.src"
  rm -rf "$out"
  "$vdc" build "$out.src" -o "$out" >/dev/null
}
