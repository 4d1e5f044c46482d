// Loading the definitions through the loader itself: IntializeDB deciphers both files of a machine's
// definitions folder, parses them into DBThreats and fills the folder table (ten values a record,
// the records split over the two files).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/DefinitionsText.h"
#include "common/EngineConfig.h"
#include "components/DefinitionsCipher.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/LoadingEngine.h"
#include "os/MachineSetup.h"
#include "os/Paths.h"

namespace {

using namespace vantrell;
namespace fs = std::filesystem;

const char* const kDefs = "C:\\Program Files\\Vantrell\\";

// A machine of its own in a temporary folder, removed at the end.
class BenchMachine {
public:
    BenchMachine() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantrell-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        folder_ = pattern;
        win::InitMachine(folder_, {});
        win::UseMachine(folder_);
    }
    ~BenchMachine() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

private:
    fs::path folder_;
};

bool WriteFiles(std::size_t records, std::string& error) {
    DefinitionsTextFile first;
    first.HeaderBlock1 = "benchmark";
    first.DefinitionTables.resize(4);
    first.DefinitionTables[3].sValues.assign(51, "field");
    first.DefinitionTables[3].sValues[0] = "field type";
    DefinitionsTextFile second;
    second.First = false;
    for (std::size_t r = 0; r < records; ++r) {
        DB_THREAT t;
        t.Name = "Bench.Threat." + std::to_string(r);
        t.type = "01 Spyware";
        t.Level = "02 High";
        t.Action = "0";
        t.Desc = "A made-up threat used to time the loading of the definitions.";
        t.Fields.assign(51, SINGLE_STRUCT{{""}});
        for (int v = 0; v < 10; ++v) {
            const int field = 1 + static_cast<int>((r * 7 + static_cast<std::size_t>(v) * 5) % 50);
            t.Fields[static_cast<std::size_t>(field)].sValues.push_back("%PF%\\Bench Threat " + std::to_string(r) +
                                                                       "\\component" + std::to_string(v) + ".dll");
        }
        (r < records / 2 ? first : second).Records.push_back(std::move(t));
    }
    DefinitionsCipher cipher;
    cipher.SetKey(DefinitionsPassPhrase());
    fs::create_directories(*win::HostPath(kDefs));
    std::string text;
    return WriteDefinitionsText(first, text, error) &&
           cipher.EncipherToFile(text, *win::HostPath(std::string(kDefs) + "Def1.vd1"), error) &&
           WriteDefinitionsText(second, text, error) &&
           cipher.EncipherToFile(text, *win::HostPath(std::string(kDefs) + "Def2.vd1"), error);
}

void BM_IntializeDB(benchmark::State& state) {
    BenchMachine machine;
    const auto records = static_cast<std::size_t>(state.range(0));
    std::string error;
    if (!WriteFiles(records, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LoadingEngine engine;
    engine.DataBasePath(kDefs);
    for (auto _ : state) {
        engine.IntializeDB();
        if (ModuleState().DBThreats.size() != records) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(ModuleState().DBThreats.data());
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
