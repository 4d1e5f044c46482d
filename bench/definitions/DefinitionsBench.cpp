// Loading the definitions: decipher both files and parse them into DB_THREAT records, for the
// record counts the loader must handle (ten values a record, split over the two files).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "common/DefinitionsText.h"
#include "components/DefinitionsCipher.h"

namespace {

using namespace vantrell;

// The two enciphered definitions files, held in memory.
struct Files {
    std::string first;
    std::string second;
};

// Results of writing and enciphering are not checked here; the key must match the one
// BM_LoadDefinitions deciphers with.
Files MakeFiles(std::size_t records) {
    DefinitionsTextFile first, second;
    bench::MakeBenchDefinitions(records, first, second);
    DefinitionsCipher cipher;
    cipher.SetKey("BenchPhrase0123456789abcdef");
    Files files;
    std::string text, error;
    WriteDefinitionsText(first, text, error);
    cipher.Encipher(text, files.first, error);
    WriteDefinitionsText(second, text, error);
    cipher.Encipher(text, files.second, error);
    return files;
}

void BM_LoadDefinitions(benchmark::State& state) {
    // Built before the loop, so only deciphering and parsing are timed.
    const Files files = MakeFiles(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A new cipher is keyed each iteration, so setting the key is part of every measured load.
        DefinitionsCipher cipher;
        cipher.SetKey("BenchPhrase0123456789abcdef");
        std::string plain, error;
        std::vector<DB_THREAT> DBThreats;
        DefinitionsHeader header;
        if (!cipher.Decipher(files.first, plain, error)) state.SkipWithError(error.c_str());
        ParseFirstDefinitionsText(plain, header, DBThreats);
        if (!cipher.Decipher(files.second, plain, error)) state.SkipWithError(error.c_str());
        // Needs the separator and highest field that the first parse stored in header, so the two
        // parses must run in this order.
        ParseSecondDefinitionsText(plain, header.FieldSeparator, header.HighestField, DBThreats);
        // The count check catches records dropped by either parse.
        if (DBThreats.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(DBThreats.data());
    }
    // Items are iterations times records, e.g. 3 iterations at 32768 give 98,304.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The parse alone, into the compact store the loader fills, of both deciphered texts, the second
// one's size told ahead as the loader does.
void BM_ParseIntoDefinitions(benchmark::State& state) {
    // Written to text once, outside the loop, so no deciphering is timed.
    DefinitionsTextFile first, second;
    bench::MakeBenchDefinitions(static_cast<std::size_t>(state.range(0)), first, second);
    std::string firstText, secondText, error;
    if (!WriteDefinitionsText(first, firstText, error) || !WriteDefinitionsText(second, secondText, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        Definitions records;
        DefinitionsHeader header;
        ParseFirstDefinitionsText(firstText, header, records, secondText.size());
        ParseSecondDefinitionsText(secondText, header.FieldSeparator, header.HighestField, records);
        // The record count must match and record 0 must have values at (0, 1).
        if (records.size() != static_cast<std::size_t>(state.range(0)) || records.Values(0, 1).empty())
            state.SkipWithError("records lost");
        benchmark::DoNotOptimize(&records);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Real time is reported, while processor time counts every thread of the process.
BENCHMARK(BM_ParseIntoDefinitions)->Arg(32768)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_LoadDefinitions)->Arg(32768)->Arg(65536)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
