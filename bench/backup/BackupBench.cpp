// Quarantining a folder through the backup kit against zipping the same files with libzip's
// AES-256 directly (same compression level). The kit adds the MD5 of every file, the manifest
// and the read-back check of every entry before the archive is put in place.
//
// Default: 200 files of 256 KB. "--full" (before the benchmark flags): 1,000 files of 1 MB.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchMachine.h"
#include "components/BackupKit.h"
#include "os/machine/MachineSetup.h"
#include "os/machine/Paths.h"
#include "os/road/Road.h"

namespace {

namespace bk = vantrell::backupkit;
namespace fs = std::filesystem;

// One password for both benchmarks, so the direct archive and the kit's archive are both AES-256
// under the same password text.
constexpr char kPassword[] = "BenchPassword0123456789abcdefghijklmn";
// Used as the libzip deflate level and as the kit's CompressionLevel, so both sides compress at
// the same level.
constexpr int kLevel = 9;
// Defaults; main switches both to 1000 files of 1 MB on "--full" before the first Machine() call,
// so the files built and the bytes reported use the same sizes.
std::size_t gFiles = 200;
std::size_t gFileSize = 256 * 1024;

// One machine for the whole run, with the folder to quarantine.
struct BenchMachine {
    // Declared first, so it is constructed before the constructor body runs and exists for every
    // PathForLibrary call made there.
    vantrell::bench::BenchMachine machine;
    fs::path threat;  // host folder of C:\Threat
    std::vector<fs::path> files;

    BenchMachine() {
        threat = *win::PathForLibrary("C:\\Threat");
        fs::create_directories(threat);
        // Made up front because both benchmarks write their archives under C:\Quarantine.
        fs::create_directories(*win::PathForLibrary("C:\\Quarantine"));
        // Half text-like and compressible, half random: what a program folder holds, roughly.
        std::mt19937_64 random(42);
        // The string is 67 characters long and substr starts below 40, so every start is in range;
        // a length past the end is clamped, e.g. start 39 with length 27 stops at character 66.
        const std::string words = "kernel32 user32 advapi32 GetProcAddress LoadLibraryA RegOpenKeyExA ";
        // The fixed seed 42 gives the same content on every run, so timings stay comparable.
        for (std::size_t i = 0; i < gFiles; ++i) {
            std::string content;
            content.reserve(gFileSize);
            while (content.size() < gFileSize / 2) content += words.substr(random() % 40, 8 + random() % 20);
            while (content.size() < gFileSize) content += static_cast<char>(random());
            // The byte loop stops exactly at gFileSize, so this only trims if the text half alone
            // overshot the whole size.
            content.resize(gFileSize);
            // i % 10 spreads the files over ten subfolders, e.g. file 23 goes to sub3/file23.bin.
            const fs::path file = threat / ("sub" + std::to_string(i % 10)) / ("file" + std::to_string(i) + ".bin");
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
            files.push_back(file);
        }
    }
};

// Built on the first call; main calls it before running the benchmarks, so writing the files stays
// out of every timing.
BenchMachine& Machine() {
    static BenchMachine machine;
    return machine;
}

void BM_LibzipAes256(benchmark::State& state) {
    BenchMachine& m = Machine();
    const fs::path archive = *win::PathForLibrary("C:\\Quarantine\\direct.zip");
    for (auto _ : state) {
        int code = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        for (std::size_t i = 0; i < m.files.size(); ++i) {
            // Entry names are relative to the threat folder; zip_source_file with start 0 and
            // length -1 takes the whole file.
            const zip_int64_t index = zip_file_add(z, fs::relative(m.files[i], m.threat).c_str(),
                                                   zip_source_file(z, m.files[i].c_str(), 0, -1), 0);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kLevel);
            zip_file_set_encryption(z, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, kPassword);
        }
        // libzip reads, deflates and encrypts the entries while writing the archive in zip_close,
        // so most of each iteration is spent here.
        if (zip_close(z) != 0) state.SkipWithError("zip_close failed");
        // The archive is removed untimed, so every iteration starts from an empty quarantine.
        state.PauseTiming();
        fs::remove(archive);
        state.ResumeTiming();
    }
    // Bytes are iterations times files times size, e.g. 5 iterations of 200 files of 262144 bytes
    // give 262,144,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFiles * gFileSize));
}

void BM_BackupKitQuarantine(benchmark::State& state) {
    // Called only so the threat folder exists before the loop.
    Machine();
    // ArchiveFolder joined with ArchiveName: the path removed after each iteration.
    const fs::path archive = *win::PathForLibrary("C:\\Quarantine\\Threat\\Threat");
    for (auto _ : state) {
        // A fresh kit and job every iteration, so setting them up is timed too.
        bk::BackupKit kit;
        bk::BackupJob job;
        kit.SetFolder("C:\\Quarantine\\Threat");
        job.Set("ArchiveFolder", std::string("C:\\Quarantine\\Threat"));
        job.Set("ArchiveName", std::string("Threat"));
        job.Set("CompressionLevel", static_cast<long>(kLevel));
        job.Set("Password", std::string(kPassword));
        job.Set("FailOnMissingItem", false);
        job.Set("SplitSize", 0L);
        job.selection.AddFiles("C:\\Threat", true);
        long status = -1;
        kit.RunBackup(job, status);
        // The kit's last outcome supplies the skip message.
        if (status != bk::kStatusOk) state.SkipWithError(kit.LastOutcome().error.c_str());
        state.PauseTiming();
        fs::remove(archive);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gFiles * gFileSize));
}

BENCHMARK(BM_LibzipAes256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupKitQuarantine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) {
            gFiles = 1000;
            gFileSize = 1024 * 1024;
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Machine();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
