// The name and path passes of a deep scan as the program's scan runs them: in the engine, with a
// listener that takes every event as the scan page does, over the deep folder list of a machine.
//   bench_scan_NamePathPasses MACHINE DEFINITIONS RUNS
// Prints "<median ms of the runs> <current-file events of a run>" (every run must deliver as many). The made-up definitions
// use eight fields of several kinds each, as bench/support/definitions.sh writes them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "bench/support/PageListener.h"
#include "common/DefinitionRecords.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngineObject.h"
#include "os/com/ComEvents.h"
#include "os/machine/MachineSetup.h"

namespace {

vantrell::DB_THREAT Definition(long i) {
    const std::string n = std::to_string(i);
    vantrell::DB_THREAT d = vantrell::bench::EmptyDefinition("Bench.Threat." + n);
    d.type = "01 Spyware";
    d.Level = "02 High";
    d.Action = "1";
    d.Fields[1].sValues.push_back("bench" + n + ".exe");
    d.Fields[2].sValues.push_back("Bench Folder " + n);
    d.Fields[14].sValues.push_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\Bench Threat " + n);
    d.Fields[15].sValues.push_back("benchproc" + n + ".exe");
    d.Fields[16].sValues.push_back("Bench|benchcookie" + n);
    d.Fields[21].sValues.push_back("Bench Company " + n);
    d.Fields[25].sValues.push_back("Bench Product " + n);
    d.Fields[28].sValues.push_back("%PF%\\Bench Threat " + n + "\\bench.dll");
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_scan_NamePathPasses MACHINE DEFINITIONS RUNS\n";
        return 2;
    }
    win::UseMachine(argv[1]);
    modFileFolder::InitDirPaths();
    const long count = std::stol(argv[2]);
    const int runs = std::stoi(argv[3]);
    if (runs < 1) {
        std::cerr << "bench_scan_NamePathPasses: RUNS must be 1 or more\n";
        return 2;
    }
    auto& threats = ModuleState().DBThreats;
    for (long i = 0; i < count; ++i) threats.Append(Definition(i));

    std::vector<double> times;
    long events = -1;
    for (int run = 0; run < runs; ++run) {
        const auto object = win::MakeComObject<ScanEngineObject>();
        const auto listener = win::MakeComObject<vantrell::bench::PageListener>();
        auto* source = static_cast<engine::_ScanEngine*>(object.Get());
        win::DWORD cookie = 0;
        win::AdviseSink(source, engine::__ScanEngine::kIid, listener.Get(), &cookie);
        ScanEngine& engine = object->Inner();
        engine.IsDeepMode = true;
        engine.CreateResultsRecordset();
        std::vector<std::string> sPaths;
        std::vector<vantrell::DB_THREAT> Infected;
        const auto start = std::chrono::steady_clock::now();
        engine.ConvertDB2DirectDeep(sPaths);
        engine.ScanFilesFolders(Infected, sPaths);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        win::UnadviseSink(source, engine::__ScanEngine::kIid, cookie);
        if (events >= 0 && listener->scanned != events) {
            std::cerr << "run " << run << " delivered " << listener->scanned << " events, not " << events << "\n";
            return 1;
        }
        events = listener->scanned;
    }
    std::sort(times.begin(), times.end());
    std::printf("%.0f %ld\n", times[times.size() / 2], events);
    return 0;
}
