// The name pass of the files-and-folders phase against a plain listing of the same folders: a
// machine of FILES files spread over FOLDERS folders, NAMES file and folder names in the
// definitions (none of them on disk), every folder in the scan's folder list. The pass is timed
// bare and as a scan runs it, with a listener taking every event as the scan page does.
// Sizes come from the environment: BENCH_FILES, BENCH_FOLDERS, BENCH_NAMES.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "bench/support/BenchMachine.h"
#include "bench/support/PageListener.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/files/FindFiles.h"
#include "os/machine/MachineSetup.h"
#include "os/machine/Paths.h"
#include "os/road/Road.h"

namespace {

namespace fs = std::filesystem;

long SizeFromEnv(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

struct Setup {
    vantrell::bench::BenchMachine machine;
    std::vector<std::string> sPaths;
    long files = 0;
    long names = 0;

    Setup() {
        files = SizeFromEnv("BENCH_FILES", 100000);
        const long folders = SizeFromEnv("BENCH_FOLDERS", 1000);
        names = SizeFromEnv("BENCH_NAMES", 5000);
        ModuleState() = EngineModuleState{};
        modFileFolder::InitDirPaths();
        // Ten folders a level, so the list reads like a deep list of nested folders.
        for (long d = 0; d < folders; ++d) {
            std::string path = "C:\\Tree";
            for (long level = d; ; level /= 10) {
                path += "\\D" + std::to_string(level % 10);
                if (level < 10) break;
            }
            path += "_" + std::to_string(d);
            sPaths.push_back(path);
            fs::create_directories(*win::PathForLibrary(path));
        }
        for (long f = 0; f < files; ++f) {
            std::ofstream(*win::PathForLibrary(sPaths[static_cast<size_t>(f % folders)] + "\\file" + std::to_string(f) + ".dat"))
                << "x";
        }
        vantrell::DB_THREAT t = vantrell::bench::EmptyDefinition("Bench.Names");
        t.Level = "02 High";
        for (long n = 0; n < names; ++n)
            t.Fields[static_cast<size_t>(1 + n % 10)].sValues.push_back("Name" + std::to_string(n) + ".exe");
        ModuleState().DBThreats = {t};
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

long ListAll(const std::vector<std::string>& sPaths) {
    long entries = 0;
    for (const auto& path : sPaths) {
        win::WIN32_FIND_DATA data;
        const win::HANDLE find = win::FindFirstFile((path + "\\*").c_str(), &data);
        if (find == win::INVALID_HANDLE_VALUE) continue;
        do ++entries;
        while (win::FindNextFile(find, &data));
        win::FindClose(find);
    }
    return entries;
}

long NamePass(std::vector<std::string> sPaths) {
    ScanEngine engine;
    std::vector<vantrell::DB_THREAT> Infected;
    engine.ScanFilesFolders(Infected, sPaths);
    return static_cast<long>(Infected.size());
}

// The pass with the listener advised; the events it delivered.
long ListenedNamePass(std::vector<std::string> sPaths) {
    const auto object = win::MakeComObject<ScanEngineObject>();
    const auto listener = win::MakeComObject<vantrell::bench::PageListener>();
    auto* source = static_cast<engine::_ScanEngine*>(object.Get());
    win::DWORD cookie = 0;
    win::AdviseSink(source, engine::__ScanEngine::kIid, listener.Get(), &cookie);
    std::vector<vantrell::DB_THREAT> Infected;
    object->Inner().ScanFilesFolders(Infected, sPaths);
    win::UnadviseSink(source, engine::__ScanEngine::kIid, cookie);
    return listener->scanned;
}

void BM_PlainListing(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) benchmark::DoNotOptimize(ListAll(s.sPaths));
}
BENCHMARK(BM_PlainListing)->Unit(benchmark::kMillisecond);

void BM_NamePass(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) benchmark::DoNotOptimize(NamePass(s.sPaths));
}
BENCHMARK(BM_NamePass)->Unit(benchmark::kMillisecond);

void BM_NamePassWithListener(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) benchmark::DoNotOptimize(ListenedNamePass(s.sPaths));
}
BENCHMARK(BM_NamePassWithListener)->Unit(benchmark::kMillisecond);

template <class F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup& s = TheSetup();
    benchmark::RunSpecifiedBenchmarks();
    // One run of each, for the ratio.
    const double listing = Seconds([&] { ListAll(s.sPaths); });
    const double pass = Seconds([&] { NamePass(s.sPaths); });
    long events = 0;
    const double listened = Seconds([&] { events = ListenedNamePass(s.sPaths); });
    const long probes = s.names * static_cast<long>(s.sPaths.size());
    std::printf("files %ld folders %zu names %ld probes %ld\n", s.files, s.sPaths.size(), s.names, probes);
    if (events != probes) {
        std::printf("the listener took %ld \"current file\" events, not one a probe\n", events);
        return 1;
    }
    std::printf("plain listing %.3f s, name pass %.3f s, ratio %.2f\n", listing, pass, pass / listing);
    std::printf("plain listing %.3f s, name pass with its listener %.3f s (%ld events), ratio %.2f\n", listing,
                listened, events, listened / listing);
    benchmark::Shutdown();
    return 0;
}
