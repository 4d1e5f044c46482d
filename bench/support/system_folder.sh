# Sourced by the benchmark scripts: a system folder as a real machine has it.
# bench_system_folder MACHINE [COUNT]: fills the system folder of MACHINE (made by `machine init`)
# with COUNT files (5,000 by default) besides its own, and its drivers and wbem folders with a few
# hundred more: the libraries, programs, drivers, control panel items, code pages and data of a
# real system folder, named as they are there (lower case mostly, some in capitals or mixed case,
# some long names with spaces, which have short forms), each 512 bytes to 8 KB, none a program
# that loads. A benchmark's scans then pay for a full folder wherever they list or walk it. None of
# the names begins with "bench", "probe", "other" or "wild", which the benchmarks' own files and
# definitions use. The same names and contents every time.
bench_system_folder() {
  local machine=$1 count=${2:-5000} system
  system=$(find "$machine/drive_c" -maxdepth 2 -iname system32 -type d | head -n 1)
  if [ -z "$system" ]; then
    echo "bench_system_folder: no system folder in $machine" >&2
    return 1
  fi
  python3 - "$system" "$count" <<'PY'
import os, random, sys

system, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(5000)
heads = ["ms", "win", "nt", "shell", "crypt", "net", "adv", "api", "ole", "rpc", "user", "kernel", "gdi",
         "com", "d3d", "dx", "wmi", "sec", "http", "url", "mf", "wsh", "xml", "cfg", "dev", "hid", "usb",
         "print", "spool", "font", "ime", "tapi", "ras", "dns", "dhcp", "ipsec", "lsa", "sam", "sch",
         "setup", "snmp", "ssdp", "term", "uxtheme", "vds", "wdm", "wia", "wins", "wlan", "ws2", "audio",
         "acm", "avi", "mci", "midi", "vfw", "icm", "imm", "mpr", "odbc", "perf", "query", "sfc", "srclient"]
tails = ["32", "", "api", "svc", "ctl", "ext", "core", "base", "mgr", "host", "ui", "res", "lib", "prov",
         "util", "hlp", "srv", "cli", "dlg", "cpl", "mon", "snap", "trace", "cache", "auth", "conf", "ps"]
kinds = [(".dll", 60), (".exe", 12), (".sys", 4), (".ocx", 2), (".nls", 3), (".cpl", 1), (".tlb", 2),
         (".ax", 1), (".drv", 1), (".acm", 1), (".msc", 1), (".scr", 1), (".chm", 2), (".hlp", 2),
         (".ini", 2), (".dat", 3), (".inf", 1), (".log", 1)]
extensions = [e for e, weight in kinds for _ in range(weight)]
long_words = ["Microsoft", "Windows", "Media", "Player", "Network", "Setup", "Helper", "Service", "Common",
              "Controls", "Update", "Agent", "Security", "Center", "Shell", "Extension", "Provider", "Sync"]
reserved = ("bench", "probe", "other", "wild")

def name_for(n):
    roll = rng.random()
    if roll < 0.02:
        stem = " ".join(rng.sample(long_words, rng.randint(2, 4)))
    else:
        stem = rng.choice(heads) + rng.choice(tails)
        if rng.random() < 0.5:
            stem += str(n % 97) if rng.random() < 0.3 else rng.choice(tails)
    name = stem + rng.choice(extensions)
    roll = rng.random()
    if roll < 0.05:
        name = name.upper()
    elif roll < 0.10:
        name = name[:1].upper() + name[1:]
    return name

def fill(folder, how_many, ext=None):
    os.makedirs(folder, exist_ok=True)
    taken = {entry.lower() for entry in os.listdir(folder)}
    made, n = 0, 0
    while made < how_many:
        n += 1
        name = name_for(n)
        if ext:
            name = os.path.splitext(name)[0] + ext
        if name.lower() in taken or name.lower().startswith(reserved):
            continue
        taken.add(name.lower())
        size = rng.randint(512, 8192)
        with open(os.path.join(folder, name), "wb") as out:
            out.write(rng.randbytes(size))
        made += 1

fill(system, count)
fill(os.path.join(system, "drivers"), 300, ".sys")
fill(os.path.join(system, "wbem"), 200)
PY
}
