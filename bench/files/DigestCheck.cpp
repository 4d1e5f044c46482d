// The size-and-digest entries of the files-and-folders phase against `md5sum` over the same files:
// a machine of FILES files of mixed sizes (1 KB to LARGEST bytes), one definition value "path|size|MD5"
// for each, with the file's size (one in a hundred with its digest too). Both sides run warm, in turns, in one run; the fastest of
// each is compared.
//   bench_files_DigestCheck [FILES] [LARGEST]   (default 2000 files of at most 512 KB)
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchDefinitions.h"
#include "bench/support/BenchMachine.h"
#include "common/modFileFolder.h"
#include "components/Md5.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/scan/ScanEngine.h"
#include "os/machine/Paths.h"

namespace {

template <class F>
double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process and of its waited-for children: on a shared machine it varies
// far less than the time on the clock.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

template <class F>
double CpuSecondsOf(int who, F&& f) {
    const double start = CpuSeconds(who);
    f();
    return CpuSeconds(who) - start;
}

}  // namespace

int main(int argc, char** argv) {
    const long files = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000;
    const long largest = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 512 * 1024;
    vantrell::bench::BenchMachine machine;
    ModuleState() = EngineModuleState{};
    modFileFolder::InitDirPaths();

    vantrell::DB_THREAT t = vantrell::bench::EmptyDefinition("Bench.Digests");
    t.Level = "02 High";
    const std::string list = (machine.Folder() / "list").string();
    std::ofstream names(list, std::ios::binary);
    const auto folder = machine.Folder() / "drive_c" / "Digests";
    std::filesystem::create_directories(folder);
    unsigned seed = 12345;
    long total = 0;
    for (long f = 0; f < files; ++f) {
        seed = seed * 1103515245u + 12345u;
        const size_t size = 1024 + (seed >> 8) % static_cast<size_t>(std::max(largest - 1024, 1L));
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 31 + static_cast<size_t>(f)) & 0xFF);
        const std::string name = "file" + std::to_string(f) + ".bin";
        const std::string path = "C:\\Digests\\" + name;
        const auto host = folder / name;
        std::ofstream(host, std::ios::binary) << content;
        // One file in a hundred matches; the others have their size but another digest, so every
        // file is read and digested while the findings stay few.
        std::string digest = vantrell::Md5OfHostFile(host);
        if (f % 100 != 0) digest[0] = digest[0] == '0' ? '1' : '0';
        t.Fields[vantrell::FIELD_FILE_PATH_SIZE_MD5].sValues.push_back(path + "|" + std::to_string(size) + "|" + digest);
        names << host.string() << '\0';
        total += static_cast<long>(size);
    }
    names.close();
    ModuleState().DBThreats = {t};

    long found = 0;
    const auto pass = [&] {
        ScanEngine engine;
        engine.CreateResultsRecordset();
        std::vector<vantrell::DB_THREAT> infected;
        std::vector<std::string> paths;
        engine.ScanFilesFolders(infected, paths);
        found = infected.empty() ? 0 : static_cast<long>(infected[0].Fields[vantrell::FIELD_FILE_PATH_SIZE_MD5].sValues.size());
    };
    const std::string command = "xargs -0 md5sum < '" + list + "' > /dev/null";
    const auto md5sum = [&] {
        if (std::system(command.c_str()) != 0) std::abort();
    };
    pass();
    md5sum();
    double bestPass = 1e9;
    double bestMd5sum = 1e9;
    double cpuPass = 1e9;
    double cpuMd5sum = 1e9;
    for (int round = 0; round < 5; ++round) {
        bestPass = std::min(bestPass, Seconds(pass));
        bestMd5sum = std::min(bestMd5sum, Seconds(md5sum));
        cpuPass = std::min(cpuPass, CpuSecondsOf(RUSAGE_SELF, pass));
        cpuMd5sum = std::min(cpuMd5sum, CpuSecondsOf(RUSAGE_CHILDREN, md5sum));
    }
    std::printf("files %ld, %.1f MB, matched %ld\n", files, static_cast<double>(total) / 1e6, found);
    std::printf("md5sum %.3f s, digest check %.3f s, ratio %.2f\n", bestMd5sum, bestPass, bestPass / bestMd5sum);
    std::printf("processor time: md5sum %.3f s, digest check %.3f s, ratio %.2f\n", cpuMd5sum, cpuPass,
                cpuPass / cpuMd5sum);
    return found == (files + 99) / 100 ? 0 : 1;
}
