// Change detection speed: GetChange on a start-up key of 1,000 values (the target is under
// 10 ms), with nothing new and with one new value.
//   getchange_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/support/BenchMachine.h"
#include "engine/protect/ShieldSnapshots.h"
#include "os/machine/MachineSetup.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

const char* const kRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";

// A machine whose Run key holds `values` programs.
struct RunKeyMachine {
    vantrell::bench::BenchMachine machine;
    // Builds one key of registry content with values Program0 to Program{n-1}, each REG_SZ whose
    // data ends with an explicit '\0', and applies it to the machine the member above has just set
    // up.
    explicit RunKeyMachine(int values) {
        RegFileContent content;
        RegFileKey key{kRun, false, {}};
        for (int i = 0; i < values; ++i)
            key.values.push_back({"Program" + std::to_string(i), false, REG_SZ,
                                  "C:\\Program Files\\Vendor " + std::to_string(i) + "\\program.exe" + '\0'});
        content.keys.push_back(key);
        ApplyRegFile(content);
    }
};

// Return codes are not checked. The size passed counts the terminating null: "C:\new.exe" is 10
// characters, so 11 bytes are written.
void AddValue(const std::string& name) {
    HKEY root = nullptr;
    std::string sub;
    SplitRegistryPath(kRun, root, sub);
    HKEY key = nullptr;
    RegOpenKeyEx(root, sub.c_str(), 0, KEY_ALL_ACCESS, &key);
    const std::string data = "C:\\new.exe";
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                  static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
}

// The snapshot is filled once before the new value is added, so with Arg 1 the value is a
// difference GetChange can report. The counter keeps the size seen in the last iteration, or 0
// when GetChange returns nothing.
void BM_GetChangeRunKey(benchmark::State& state) {
    RunKeyMachine machine(1000);
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(vantrell::STARTUP_MONITOR);
    if (state.range(0) != 0) AddValue("New");
    std::size_t changes = 0;
    for (auto _ : state) {
        const auto found = snapshots.GetChange(0);
        changes = found ? found->size() : 0;
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(changes);
}
// Arg 0 means nothing new and Arg 1 one new value; times are shown in milliseconds, matching the
// 10 ms target.
BENCHMARK(BM_GetChangeRunKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
