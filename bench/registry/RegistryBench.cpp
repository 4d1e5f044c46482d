// Registry speed: open-and-read against an in-memory map of the same size, listing a big key,
// and how soon a write of another process wakes a waiter.
//   registry_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/support/BenchMachine.h"
#include "os/processes/KernelObject.h"
#include "os/machine/MachineSetup.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

constexpr int kKeys = 100000;
constexpr int kBigKey = 10000;

std::string KeyName(int i) { return "SOFTWARE\\Bench\\Group" + std::to_string(i % 100) + "\\Key" + std::to_string(i); }

// One machine for the whole run, filled once through a .reg import (one transaction).
struct FilledMachine {
    vantrell::bench::BenchMachine machine;
    std::map<std::string, std::map<std::string, std::string>> map;
    FilledMachine() {
        RegFileContent content;
        for (int i = 0; i < kKeys; ++i) {
            const std::string data = "value " + std::to_string(i) + '\0';
            content.keys.push_back({"HKEY_LOCAL_MACHINE\\" + KeyName(i), false, {{"Data", false, REG_SZ, data}}});
            map[ToLower("HKEY_LOCAL_MACHINE\\" + KeyName(i))]["data"] = data;
        }
        for (int n : {1000, kBigKey})
            for (int i = 0; i < n; ++i)
                content.keys.push_back({"HKEY_LOCAL_MACHINE\\SOFTWARE\\Big" + std::to_string(n) + "\\Sub" + std::to_string(i), false, {}});
        if (ApplyRegFile(content) != 0) std::abort();
    }
};

FilledMachine& Machine() {
    static FilledMachine machine;
    return machine;
}

void BM_MapLookup(benchmark::State& state) {
    auto& m = Machine();
    std::mt19937 random(1);
    for (auto _ : state) {
        const std::string path = ToLower("HKEY_LOCAL_MACHINE\\" + KeyName(static_cast<int>(random() % kKeys)));
        const auto key = m.map.find(path);
        const auto value = key->second.find(ToLower("Data"));
        benchmark::DoNotOptimize(value->second.data());
    }
}
BENCHMARK(BM_MapLookup);

void OpenKeyAndQueryValue(int i) {
    char buffer[64];
    const std::string path = KeyName(i);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) != 0) std::abort();
    DWORD size = sizeof buffer;
    if (RegQueryValueEx(key, "Data", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != 0) std::abort();
    RegCloseKey(key);
    benchmark::DoNotOptimize(buffer);
}

// Reads after a change of the database (nothing remembered yet): each round first writes an
// unrelated value, which makes every process forget what it read.
void BM_OpenKeyAndQueryValueAfterChange(benchmark::State& state) {
    Machine();
    std::mt19937 random(1);
    HKEY other = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr);
    DWORD n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        RegSetValueEx(other, "N", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
        state.ResumeTiming();
        OpenKeyAndQueryValue(static_cast<int>(random() % kKeys));
    }
    RegCloseKey(other);
}
BENCHMARK(BM_OpenKeyAndQueryValueAfterChange);

// Reads of a settled database: the usual case, every key read once before timing.
void BM_OpenKeyAndQueryValue(benchmark::State& state) {
    Machine();
    for (int i = 0; i < kKeys; ++i) OpenKeyAndQueryValue(i);
    std::mt19937 random(1);
    for (auto _ : state) OpenKeyAndQueryValue(static_cast<int>(random() % kKeys));
}
BENCHMARK(BM_OpenKeyAndQueryValue);

void BM_EnumerateSubKeys(benchmark::State& state) {
    Machine();
    const std::string path = "SOFTWARE\\Big" + std::to_string(state.range(0));
    char name[256];
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
        DWORD i = 0;
        while (RegEnumKey(key, i, name, sizeof name) == 0) ++i;
        RegCloseKey(key);
        if (i != static_cast<DWORD>(state.range(0))) std::abort();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnumerateSubKeys)->Arg(1000)->Arg(kBigKey)->Complexity(benchmark::oN);

// A file that makes a chain of keys, each level a key line of its own with one value: the cost
// per key should follow the length of its line, not grow again with the depth.
void BM_ImportKeyChain(benchmark::State& state) {
    Machine();
    const auto depth = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string top = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Chain" + std::to_string(round++);
        RegFileContent content;
        std::string path = top;
        for (int level = 3; level <= depth; ++level) {
            path += "\\level" + std::to_string(level);
            content.keys.push_back({path, false, {{"v", false, REG_SZ, std::string("x\0", 2)}}});
        }
        RegFileContent removal;
        removal.keys.push_back({top, true, {}});
        state.ResumeTiming();
        if (ApplyRegFile(content) != 0) std::abort();
        state.PauseTiming();
        if (ApplyRegFile(removal) != 0) std::abort();
        state.ResumeTiming();
    }
    state.SetComplexityN(depth);
}
BENCHMARK(BM_ImportKeyChain)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The writer of the cross-process benchmark: one write per byte read from stdin, the value holding
// the time just before the write.
int Writer(const char* folder) {
    UseMachine(folder);
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wake", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char c;
    while (read(0, &c, 1) == 1) {
        const std::int64_t now = NowNs();
        RegSetValueEx(key, "At", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&now), sizeof now);
    }
    RegCloseKey(key);
    return 0;
}

void BM_CrossProcessWake(benchmark::State& state) {
    auto& m = Machine();
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wake", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    int toWriter = -1;
    const pid_t pid = vantrell::bench::StartWriter(m.machine.Folder(), toWriter);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    double worst = 0;
    for (auto _ : state) {
        RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE);
        if (write(toWriter, "x", 1) != 1) std::abort();
        if (WaitForSingleObject(event, 10000) != WAIT_OBJECT_0) std::abort();
        const std::int64_t woke = NowNs();
        std::int64_t at = 0;
        DWORD size = sizeof at;
        RegQueryValueEx(key, "At", nullptr, nullptr, reinterpret_cast<BYTE*>(&at), &size);
        const double seconds = static_cast<double>(woke - at) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    close(toWriter);
    waitpid(pid, nullptr, 0);
    CloseHandle(event);
    RegCloseKey(key);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_CrossProcessWake)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) return Writer(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
