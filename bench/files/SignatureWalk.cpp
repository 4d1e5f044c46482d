// Driver of signature.sh: builds a machine with a tree of files, and times one deep signature walk
// of it against a given number of definitions.
//   bench_files_SignatureWalk tree MACHINE FILES    new machine, C:\BenchTree with FILES files
//   bench_files_SignatureWalk walk MACHINE DEFS     seconds of the fastest of three warm walks
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "common/DefinitionRecords.h"
#include "common/modFileFolder.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "os/machine/Machine.h"
#include "os/machine/MachineSetup.h"
#include "tests/support/PeBuilder.h"

namespace fs = std::filesystem;
using vantrell::DB_THREAT;

namespace {

constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 100;

int MakeTree(const fs::path& machine, long files) {
    win::InitMachine(machine, {});
    const fs::path root = machine / "drive_c" / "BenchTree";
    for (long i = 0; i < files; ++i) {
        const long folder = i / kFilesPerFolder;
        const fs::path dir = root / ("g" + std::to_string(folder / kFoldersPerGroup)) / ("f" + std::to_string(folder));
        if (i % kFilesPerFolder == 0) fs::create_directories(dir);
        std::ofstream out;
        // One file in ten is a program with a version resource, one in twenty a library.
        if (i % 10 == 0 || i % 20 == 5) {
            vantrell::test::PeVersion v;
            v.CompanyName = "Vendor " + std::to_string(i % 997);
            v.ProductName = "Product " + std::to_string(i);
            v.FileDescription = "Tool number " + std::to_string(i);
            v.InternalName = "tool" + std::to_string(i);
            v.OriginalFilename = "tool" + std::to_string(i) + ".exe";
            out.open(dir / ("p" + std::to_string(i) + (i % 10 == 0 ? ".exe" : ".dll")), std::ios::binary);
            out << vantrell::test::BuildPe(v);
        } else {
            out.open(dir / ("d" + std::to_string(i) + ".txt"), std::ios::binary);
            out << std::string(static_cast<size_t>(200 + i % 1800), 'x');
        }
    }
    return 0;
}

DB_THREAT Definition(long i, long count) {
    DB_THREAT d = vantrell::bench::EmptyDefinition("Threat " + std::to_string(i));
    d.type = "01";
    d.Level = "03";
    d.Action = "1";
    const std::string n = std::to_string(i);
    d.Fields[21].sValues.push_back("Bad Company " + n);
    d.Fields[22].sValues.push_back("badware" + n);
    d.Fields[23].sValues.push_back("bad" + n + ".exe");
    d.Fields[24].sValues.push_back("badinner" + n);
    d.Fields[25].sValues.push_back("Bad Product " + n);
    d.Fields[26].sValues.push_back("Bad description " + n);
    // Sizes spread over what programs weigh, so some files need their checksum taken.
    d.Fields[27].sValues.push_back(std::to_string(i % 256) + vantrell::FIELD_PART_SEPARATOR + std::to_string(1000 + (i * 7919) % 400000));
    // The last definition names one product of the tree, so each walk records the same findings.
    if (i == count - 1) d.Fields[25].sValues.push_back("Product 50000");
    return d;
}

int Walk(const fs::path& machine, long count) {
    win::UseMachine(machine);
    modFileFolder::InitDirPaths();
    auto& threats = ModuleState().DBThreats;
    for (long i = 0; i < count; ++i) threats.Append(Definition(i, count));
    double best = 1e9;
    size_t found = 0;
    for (int run = 0; run < 4; ++run) {
        ScanEngine engine;
        engine.CreateResultsRecordset();
        std::vector<DB_THREAT> infected;
        const auto start = std::chrono::steady_clock::now();
        engine.AdvancedSearchPathForThreats("C:\\BenchTree", infected, true, false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run > 0) best = std::min(best, seconds);  // the first run only warms the caches
        found = infected.size();
    }
    std::printf("%.3f %zu\n", best, found);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: bench_files_SignatureWalk tree MACHINE FILES | walk MACHINE DEFINITIONS\n";
        return 2;
    }
    const std::string command = argv[1];
    const long number = std::stol(argv[3]);
    if (command == "tree") return MakeTree(argv[2], number);
    if (command == "walk") return Walk(argv[2], number);
    std::cerr << "unknown command " << command << "\n";
    return 2;
}
