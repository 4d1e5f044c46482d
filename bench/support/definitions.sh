# Sourced by the benchmarks that load made-up definitions.
# bench_definitions ROOT VDC COUNT OUT [--mix MIX] [--no-text] [--no-wildcards]: builds with VDC, into the folder OUT,
# the shipped header of ROOT's definitions and COUNT made-up threats of one mix:
#   loaded       (the default) none matching anything; every field kind a definitions file can
#                hold, in about the proportions of a real database: each threat a file name, a
#                folder name, a registry key, a value, a registry text (field 12), a process, a
#                company, a product, a checksum and size, a file path, a folder path and a cookie;
#                one in four also the other names, paths, version texts, value data, process file
#                texts and a path with its digest (sizes spread over megabytes, as a real
#                database's are); one in thirty-two also a wildcard path, key, value and process
#                fragment and the fields no scan reads.
#   every-field  none matching anything, together using every field kind: each threat a file
#                name, a registry text (field 12: half of them class ids, half names), a key, a
#                file path, a checksum and size, a process name; every 2nd a folder name, a named
#                value, a company, a product and a folder path; every 4th the other names, a
#                cookie, the version texts, value data and the process texts; every 8th the last
#                names and paths, a key pattern, a process fragment and checksum, a size and
#                digest; every 16th the file, folder and value patterns.
#   system-files each naming one file of the system folder by its path (%SYS%\probeNNNNN.dll): a
#                threat found wherever that file is.
# --no-text leaves field 12 out, --no-wildcards the wildcard paths (fields 40 and 41), all else alike.
bench_definitions() {
  local root=$1 vdc=$2 count=$3 out=$4 mix=loaded text=text wild=wild
  shift 4
  while [ $# -gt 0 ]; do
    case $1 in
      --mix) mix=$2; shift 2 ;;
      --no-text) text=no-text; shift ;;
      --no-wildcards) wild=no-wild; shift ;;
      *) echo "bench_definitions: unknown option $1" >&2; return 2 ;;
    esac
  done
  case $mix in
    loaded | every-field | system-files) ;;
    *) echo "bench_definitions: unknown mix $mix" >&2; return 2 ;;
  esac
  sed '/^\[threat\]/,$d' "$root/resources/definitions/vantrell.defs" > "$out.src"
  bench_definition_lines | awk -v n="$count" -v mix="$mix" -v text="$text" -v wild="$wild" '
    # A value of the table: "$i" is the threat number, "$(K+i)", "$(K+i*M)" or "$(K+i%M)" a number
    # made of it, "$(i:FORMAT)" it printed with a printf format, "$guid" a made-up class id.
    function fill(value, i,   out, inner, k, op, m) {
      out = ""
      while (match(value, /\$(i|guid|\([^)]*\))/)) {
        inner = substr(value, RSTART + 1, RLENGTH - 1)
        out = out substr(value, 1, RSTART - 1)
        value = substr(value, RSTART + RLENGTH)
        if (inner == "i") {
          out = out i
        } else if (inner == "guid") {
          out = out sprintf("{%08X-%04X-%04X-%04X-%04X%08X}", int(rand() * 4294967295), int(rand() * 65535),
                            int(rand() * 65535), int(rand() * 65535), int(rand() * 65535), int(rand() * 4294967295))
        } else {
          inner = substr(inner, 2, length(inner) - 2)
          if (inner ~ /^i:/) {
            out = out sprintf("%" substr(inner, 3), i)
          } else {
            # K+i, K+i*M or K+i%M
            k = substr(inner, 1, index(inner, "+") - 1) + 0
            inner = substr(inner, index(inner, "+") + 1)
            op = length(inner) > 1 ? substr(inner, 2, 1) : "*"
            m = length(inner) > 1 ? substr(inner, 3) + 0 : 1
            out = out (op == "%" ? k + i % m : k + i * m)
          }
        }
      }
      return out value
    }
    /^#/ || NF == 0 { next }
    {
      column = mix == "loaded" ? 2 : mix == "every-field" ? 3 : 4
      if ($column == "." || ($1 == "12" && text != "text")) next
      if (wild != "wild" && ($1 == "40" || $1 == "41")) next
      rows++
      key[rows] = $1
      split($column, every, "/")
      step[rows] = every[1]
      at[rows] = every[2] + 0
      line = $0
      sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +/, "", line)
      value[rows] = line
    }
    END {
      srand(43)
      for (i = 0; i < n; i++) {
        printf "[threat]\n"
        for (r = 1; r <= rows; r++)
          if (i % step[r] == at[r]) printf "%s = %s\n", key[r], fill(value[r], i)
        printf "\n"
      }
    }' >> "$out.src"
  rm -rf "$out"
  "$vdc" build "$out.src" -o "$out" >/dev/null
}

# The lines of a made-up threat: its key, then for each mix (loaded, every-field, system-files)
# which threats have it ("1" all, "4/1" those whose number leaves 1 divided by 4, "." none), then
# its value. Checksums (fields 27 and 49) are bytes, as a file's XOR checksum is: a larger number
# is a bad value the scan reports, which no real database holds.
bench_definition_lines() {
  cat <<'LINES'
# key  loaded every-field system-files  value
name   1     1     .     Bench.Threat.$i
name   .     .     1     Probe.Threat.$i
type   1     .     1     01 Spyware
type   .     1     .     0$(1+i%8) Spyware
level  1     .     1     02 High
level  .     1     .     0$(1+i%4) High
action 1     1     1     1
desc   1     .     .     A made-up threat number $i used to weigh the loaded definitions.
desc   .     1     .     A made-up threat number $i used to weigh a whole database.
desc   .     .     1     A made-up threat naming one file of the system folder.
01     1     1     .     bench$i.exe
02     1     2/0   .     Bench Folder $i
03     4/1   .     .     bench$i_helper.dll
03     .     4/1   .     bench$i.dll
04     4/1   .     .     Bench Offers $i
04     .     4/1   .     Bench Data $i
05     4/1   .     .     bench$i_update.exe
05     .     8/3   .     bench$i.sys
06     4/1   .     .     BenchCache$i
06     .     8/3   .     Bench Cache $i
07     4/1   8/3   .     bench$i.ini
08     4/1   .     .     BenchSkins$i
08     .     8/3   .     Bench Skins $i
09     4/1   8/3   .     bench$i_uninst.exe
10     4/1   .     .     BenchData$i
10     .     8/3   .     Bench Logs $i
11     32/3  .     .     unused
12     1     .     .     Bench Toolbar Text $i
12     .     2/0   .     $guid
12     .     2/1   .     BenchToolbar$i Search Helper
13     1     .     .     HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run<14>Bench Run $i
13     .     2/0   .     HKEY_CURRENT_USER\Software\Bench Threat $i<14>Bench$i
14     1     1     .     HKEY_LOCAL_MACHINE\SOFTWARE\Bench Threat $i
15     1     1     .     benchproc$i.exe
16     1     4/1   .     Bench|benchcookie$i
17     4/1   .     .     HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run<14>Bench $i<14>bench$i.exe
17     .     4/1   .     HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run<14>Bench$i<14>bench$i.exe
18     32/3  .     .     127.0.0.1 bench$i.example
19     32/3  .     .     bench$i.example
20     32/3  .     .     {$(i:08d)-2222-3333-4444-555555555555}
21     1     2/0   .     Bench Company $i
22     4/1   .     .     Bench Soft $i
22     .     4/1   .     BenchCo$i
23     4/1   4/1   .     benchorig$i.exe
24     4/1   .     .     Bench Internal $i
24     .     4/1   .     benchint$i
25     1     2/0   .     Bench Product $i
26     4/1   .     .     Bench background service $i
26     .     4/1   .     Bench Description $i
27     1     .     .     $(0+i%256)<14>$(1048576+i*977)
27     .     1     .     $(0+i%256)<14>$(40000+i)
28     1     1     .     %PF%\Bench Threat $i\bench.dll
28     .     .     1     %SYS%\probe$(i:05d).dll
29     1     2/0   .     %PF%\Bench Threat $i
30     4/1   .     .     %SYS%\bench$i_helper.dll
30     .     4/1   .     %WIN%\Bench Threat $i\bench.exe
31     4/1   .     .     %AD%\BenchCache$i
31     .     4/1   .     %WIN%\Bench Threat $i
32     4/1   .     .     %WIN%\bench$i.exe
32     .     8/3   .     %SYS%\bench$i.dll
33     4/1   .     .     %WIN%\BenchLogs$i
33     .     8/3   .     %SYS%\Bench Threat $i
34     4/1   .     .     %TMP%\bench$i.dat
34     .     8/3   .     %PF%\Common Files\bench$i.dll
35     4/1   .     .     %TMP%\BenchTemp$i
35     .     8/3   .     %PF%\Common Files\Bench Threat $i
36     4/1   .     .     %STARTUP%\bench$i.lnk
36     .     8/3   .     %WIN%\bench$i.exe
37     4/1   .     .     %PROGRAMS%\Bench $i
37     .     8/3   .     %WIN%\Bench Logs $i
38     32/3  .     .     unused
39     32/3  .     .     %WIN%\bench$iold*.*
40     32/3  .     .     %SYS%\bench$iw*.dll
40     .     16/5  .     %PF%\Bench Threat $i\bn*.dll
41     32/3  .     .     %PF%\Bench$iW*
41     .     16/5  .     %PF%\Bench Threat $i\Skin*
42     32/3  .     .     HKEY_CURRENT_USER\Software\Bench$iW*
42     .     8/3   .     HKEY_CURRENT_USER\Software\Bench Threat $i\*
43     32/3  .     .     HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Run<14>bench$iw*
43     .     16/5  .     HKEY_CURRENT_USER\Software\Bench Threat $i*<14>bench*
44     32/3  8/3   .     *benchfrag$i
45     4/1   4/1   .     Bench Company $i
46     4/1   .     .     Bench Internal $i
46     .     4/1   .     benchint$i
47     4/1   4/1   .     Bench Product $i
48     4/1   .     .     Bench process $i
48     .     4/1   .     Bench Process $i
49     4/1   .     .     $(0+i%256)<14>$(1048576+i*983)
49     .     8/3   .     $(0+i%256)<14>$(50000+i)
50     4/1   .     .     %PF%\Bench Threat $i\bench.dat|$(4096+i)|$(i:032x)
50     .     8/3   .     %PF%\Bench Threat $i\bench.bin|1024|$(i:032x)
LINES
}

# bench_use_definitions DEFS FOLDER: the definitions built into DEFS in place of those of FOLDER
# (a program folder), which its next scans load.
bench_use_definitions() {
  rm -f "$2"/Def*.vd1
  cp "$1/"Def*.vd1 "$2/"
}
