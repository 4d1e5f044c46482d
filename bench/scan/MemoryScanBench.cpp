// Matching one process against the memory definitions: the cost must stay flat as the
// definitions grow (hash lookups for the equality fields, a size check before any checksum).
//
//   bench_memory_scan --benchmark_filter=MatchOneProcess
// Compare the time per iteration of /50 and /32768.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "common/DefinitionRecords.h"
#include "engine/scan/MemoryMatcher.h"

namespace {

const std::string kSep(1, vantrell::FIELD_PART_SEPARATOR);

// Definitions that each carry every memory field, none of which names the process below.
std::vector<vantrell::DB_THREAT> MakeDefinitions(long count) {
    std::vector<vantrell::DB_THREAT> defs;
    defs.reserve(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        auto& def = defs.emplace_back(vantrell::bench::EmptyDefinition("Threat " + n));
        def.Fields[15].sValues.push_back("spy" + n + ".exe");
        def.Fields[44].sValues.push_back("*frag" + n);
        def.Fields[45].sValues.push_back("Company " + n);
        def.Fields[46].sValues.push_back("internal" + n);
        def.Fields[47].sValues.push_back("Product " + n);
        def.Fields[48].sValues.push_back("Description " + n);
        def.Fields[49].sValues.push_back(std::to_string(i % 256) + kSep + std::to_string(100000 + i));
    }
    return defs;
}

vantrell::PROCESS_INFO MakeProcess() {
    vantrell::PROCESS_INFO p;
    p.sName = "explorer.exe";
    p.sPath = "C:\\WINDOWS\\explorer.exe";
    p.FileInfo.CompanyName = "Microsoft Corporation";
    p.FileInfo.InternalName = "explorer";
    p.FileInfo.ProductName = "Microsoft Windows Operating System";
    p.FileInfo.FileDescription = "Windows Explorer";
    p.FileInfo.OriginalFileName = "EXPLORER.EXE";
    return p;
}

void MatchOneProcess(benchmark::State& state) {
    const vantrell::Definitions defs(MakeDefinitions(state.range(0)));
    const MemoryMatcher matcher(defs);
    const auto process = MakeProcess();
    // The size of one definition's file: the checksum is read for it, and does not match.
    const auto size = [] { return std::optional<std::int64_t>(100007); };
    const auto checksum = [] { return std::uint8_t{200}; };
    for (auto _ : state) {
        auto names = matcher.MatchNames(process);
        auto version = matcher.MatchVersionAndFile(process, size, checksum);
        auto fragments = matcher.MatchFragments(process.sName);
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(version);
        benchmark::DoNotOptimize(fragments);
    }
}
BENCHMARK(MatchOneProcess)->Arg(50)->Arg(32768);

// Building the tables, once per scan.
void BuildTables(benchmark::State& state) {
    const vantrell::Definitions defs(MakeDefinitions(state.range(0)));
    for (auto _ : state) {
        MemoryMatcher matcher(defs);
        benchmark::DoNotOptimize(matcher);
    }
}
BENCHMARK(BuildTables)->Arg(50)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
