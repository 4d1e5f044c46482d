// Loading the definitions through the loader itself: IntializeDB deciphers both files of a machine's
// definitions folder, parses them into DBThreats and fills the folder table (ten values a record,
// the records split over the two files).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/support/BenchDefinitions.h"
#include "bench/support/BenchMachine.h"
#include "common/DefinitionsText.h"
#include "common/EngineConfig.h"
#include "components/DefinitionsCipher.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/LoadingEngine.h"
#include "os/machine/Paths.h"
#include "os/files/SafeWrite.h"
#include "os/road/Road.h"

namespace {

using namespace vantrell;
namespace fs = std::filesystem;
using bench::BenchMachine;

// Def1.vd1 and Def2.vd1 are appended straight to this path, so it keeps its trailing backslash.
const char* const kDefs = "C:\\Program Files\\Vantrell\\";

// The && chain stops at the first failure; ReplaceFileContent reports through ec, which is not
// read, so error holds only text and cipher messages.
bool WriteFiles(std::size_t records, std::string& error) {
    DefinitionsTextFile first, second;
    bench::MakeBenchDefinitions(records, first, second);
    DefinitionsCipher cipher;
    // Enciphered with DefinitionsPassPhrase, the key the loader is expected to decipher with.
    cipher.SetKey(DefinitionsPassPhrase());
    fs::create_directories(*win::PathForLibrary(kDefs));
    std::string text, enciphered;
    std::error_code ec;
    return WriteDefinitionsText(first, text, error) && cipher.Encipher(text, enciphered, error) &&
           win::ReplaceFileContent(*win::PathForLibrary(std::string(kDefs) + "Def1.vd1"), enciphered, ec) &&
           WriteDefinitionsText(second, text, error) && cipher.Encipher(text, enciphered, error) &&
           win::ReplaceFileContent(*win::PathForLibrary(std::string(kDefs) + "Def2.vd1"), enciphered, ec);
}

void BM_IntializeDB(benchmark::State& state) {
    // A new machine for each argument, so each record count gets its own files.
    BenchMachine machine;
    const auto records = static_cast<std::size_t>(state.range(0));
    std::string error;
    if (!WriteFiles(records, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // One engine for all iterations; each IntializeDB call reloads both files.
    LoadingEngine engine;
    engine.DataBasePath(kDefs);
    for (auto _ : state) {
        engine.IntializeDB();
        // The loaded records land in ModuleState, checked against the count written.
        if (ModuleState().DBThreats.size() != records) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(&ModuleState().DBThreats);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_IntializeDB)
    ->Arg(32768)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
