# Sourced by the benchmarks that weigh a whole database.
# bench_definitions_every_field ROOT VDC COUNT OUT [no-text]: builds with VDC, into the folder OUT,
# the shipped header of ROOT's definitions and COUNT made-up threats that together use every field
# kind a definitions file can hold, none matching anything: each threat a file name, a registry
# text (field 12: half of them class ids, half names), a key, a file path, a checksum and size, a
# process name; every 2nd a folder name, a named value, a company, a product and a folder path;
# every 4th the other names, a cookie, the version texts, value data and the process texts; every
# 8th the last names and paths, a key pattern, a process fragment and checksum, a size and digest;
# every 16th the file, folder and value patterns. "no-text" leaves field 12 out, all else alike.
bench_definitions_every_field() {
  local root=$1 vdc=$2 count=$3 out=$4 text=${5:-text}
  sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$out.src"
  awk -v n="$count" -v text="$text" 'BEGIN {
    srand(43)
    for (i = 0; i < n; i++) {
      printf "[threat]\nname = Bench.Threat.%d\ntype = 0%d Spyware\nlevel = 0%d High\naction = 1\n", i, 1 + i % 8, 1 + i % 4
      printf "desc = A made-up threat number %d used to weigh a whole database.\n", i
      printf "01 = bench%d.exe\n", i
      if (text == "text") {
        if (i % 2 == 0)
          printf "12 = {%08X-%04X-%04X-%04X-%04X%08X}\n", int(rand() * 4294967295), int(rand() * 65535),
                 int(rand() * 65535), int(rand() * 65535), int(rand() * 65535), int(rand() * 4294967295)
        else
          printf "12 = BenchToolbar%d Search Helper\n", i
      }
      printf "14 = HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench Threat %d\n", i
      printf "28 = %%PF%%\\Bench Threat %d\\bench.dll\n", i
      printf "27 = %d<14>%d\n", 100 + i, 40000 + i
      printf "15 = benchproc%d.exe\n", i
      if (i % 2 == 0) {
        printf "02 = Bench Folder %d\n13 = HKEY_CURRENT_USER\\Software\\Bench Threat %d<14>Bench%d\n", i, i, i
        printf "21 = Bench Company %d\n25 = Bench Product %d\n29 = %%PF%%\\Bench Threat %d\n", i, i, i
      }
      if (i % 4 == 1) {
        printf "03 = bench%d.dll\n04 = Bench Data %d\n16 = Bench|benchcookie%d\n", i, i, i
        printf "22 = BenchCo%d\n23 = benchorig%d.exe\n24 = benchint%d\n26 = Bench Description %d\n", i, i, i, i
        printf "17 = HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run<14>Bench%d<14>bench%d.exe\n", i, i
        printf "30 = %%WIN%%\\Bench Threat %d\\bench.exe\n31 = %%WIN%%\\Bench Threat %d\n", i, i
        printf "45 = Bench Company %d\n46 = benchint%d\n47 = Bench Product %d\n48 = Bench Process %d\n", i, i, i, i
      }
      if (i % 8 == 3) {
        printf "05 = bench%d.sys\n06 = Bench Cache %d\n07 = bench%d.ini\n08 = Bench Skins %d\n", i, i, i, i
        printf "09 = bench%d_uninst.exe\n10 = Bench Logs %d\n", i, i
        printf "32 = %%SYS%%\\bench%d.dll\n33 = %%SYS%%\\Bench Threat %d\n", i, i
        printf "34 = %%PF%%\\Common Files\\bench%d.dll\n35 = %%PF%%\\Common Files\\Bench Threat %d\n", i, i
        printf "36 = %%WIN%%\\bench%d.exe\n37 = %%WIN%%\\Bench Logs %d\n", i, i
        printf "42 = HKEY_CURRENT_USER\\Software\\Bench Threat %d\\*\n44 = *benchfrag%d\n", i, i
        printf "49 = %d<14>%d\n", 200 + i, 50000 + i
        printf "50 = %%PF%%\\Bench Threat %d\\bench.bin|1024|%032x\n", i, i
      }
      if (i % 16 == 5) {
        printf "40 = %%PF%%\\Bench Threat %d\\bn*.dll\n41 = %%PF%%\\Bench Threat %d\\Skin*\n", i, i
        printf "43 = HKEY_CURRENT_USER\\Software\\Bench Threat %d*<14>bench*\n", i
      }
      printf "\n"
    }
  }' >> "$out.src"
  rm -rf "$out"
  "$vdc" build "$out.src" -o "$out" >/dev/null
}
