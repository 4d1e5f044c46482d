// The registry phase over a deep scan's collection: 100,000 collected entries (class identifiers
// and the values below them) searched for the field-12 texts of the definitions, with 50 and with
// 5,000 texts. The pass over the collection dominates the phase; its cost should hardly grow with
// the number of texts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "bench/support/BenchMachine.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"

namespace {

using vantrell::bench::BenchMachine;

constexpr size_t kEntries = 100000;
constexpr size_t kValuesPerDefinition = 10;

std::string Hex(std::mt19937& rng, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) s += digits[rng() % 16];
    return s;
}

std::string Word(std::mt19937& rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
    return s;
}

// Bare class identifiers, then the values below them, as a deep collection holds them. Every
// thousandth value names a module the definitions know.
const vantrell::REG_ENTRIES& Collection() {
    static const vantrell::REG_ENTRIES entries = [] {
        std::mt19937 rng(7);
        vantrell::REG_ENTRIES e;
        e.reserve(kEntries);
        for (size_t i = 0; i < kEntries; ++i) {
            vantrell::REG_ENTRY x;
            const std::string clsid =
                "{" + Hex(rng, 8) + "-" + Hex(rng, 4) + "-" + Hex(rng, 4) + "-" + Hex(rng, 4) + "-" + Hex(rng, 12) + "}";
            if (i % 3 == 0) {
                x.sItem[0] = clsid;
                x.iMatchIndex = 0;
            } else {
                x.sItem[0] = "HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32";
                x.sItem[2] = i % 1000 == 1 ? "C:\\WINDOWS\\system32\\evilbho.dll"
                                           : "C:\\WINDOWS\\system32\\" + Word(rng, 6 + rng() % 6) + ".dll";
                x.iMatchIndex = 2;
            }
            e.push_back(std::move(x));
        }
        return e;
    }();
    return entries;
}

std::vector<vantrell::DB_THREAT> Definitions(size_t values) {
    std::mt19937 rng(11);
    std::vector<vantrell::DB_THREAT> defs;
    for (size_t v = 0; v < values; ++v) {
        if (v % kValuesPerDefinition == 0) {
            defs.push_back(vantrell::bench::EmptyDefinition("Bench.Threat." + std::to_string(defs.size() + 1)));
            defs.back().Level = "02";
        }
        defs.back().Fields[12].sValues.push_back(v == 0 ? "EvilBho.dll" : Word(rng, 8) + ".dll");
    }
    return defs;
}

void BM_CollectedEntryPass(benchmark::State& state) {
    BenchMachine machine;
    const size_t values = static_cast<size_t>(state.range(0));
    ModuleState().DBThreats = Definitions(values);
    const vantrell::REG_ENTRIES& entries = Collection();
    long found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScanEngine engine;
        engine.CreateResultsRecordset();
        engine.RegScanItems = entries;
        std::vector<vantrell::DB_THREAT> Infected;
        state.ResumeTiming();
        found = engine.ScanRegistry(Infected);
        benchmark::DoNotOptimize(Infected.data());
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["entries"] = static_cast<double>(entries.size());
    ModuleState() = EngineModuleState{};
}

BENCHMARK(BM_CollectedEntryPass)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
