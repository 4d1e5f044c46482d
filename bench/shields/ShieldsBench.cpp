// Shield watchers: how soon a registry change of another process and a new file in a watched
// folder reach the program's text box, and what idle watchers cost in CPU.
//   shields_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "bench/support/BenchMachine.h"
#include "engine/platform/ThreadControl.h"
#include "os/ComApartment.h"
#include "os/ComRegistration.h"
#include "os/MachineSetup.h"
#include "os/Paths.h"
#include "os/Registry.h"
#include "os/Windows.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The text box: the time of the last report.
std::atomic<std::int64_t> gReportedAt{0};
std::atomic<int> gReports{0};
std::atomic<HWND> gBox{0};

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT) {
        gReportedAt = NowNs();
        ++gReports;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Bench {
    vantrell::bench::BenchMachine machine;
    std::thread box;
    std::atomic<bool> quit{false};
    ComPtr<ThreadControl> controller;
    CLSID worker;

    Bench() {
        const auto engine = HostPath("C:\\Engine.dll");
        fs::copy_file(VANTRELL_ENGINE_LIBRARY, *engine);
        CoInitialize(nullptr);
        // Registered the way regsvr32 does it: through the library's own entry point.
        void* library = dlopen(engine->c_str(), RTLD_NOW | RTLD_LOCAL);
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        if (!reg || reg() != S_OK || CLSIDFromProgID("Engine.Worker", &worker) != S_OK) std::abort();
        fs::create_directories(*HostPath("C:\\Watched"));
        box = std::thread([this] {
            WNDCLASSEX wc;
            wc.lpfnWndProc = BoxProc;
            wc.lpszClassName = "BenchBox";
            RegisterClassEx(&wc);
            gBox = CreateWindowEx(0, "BenchBox", "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
            while (!quit) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
                DoEvents();
            }
        });
        while (gBox == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        controller = MakeComObject<ThreadControl>();
    }
    HANDLE Watch(const std::string& watchSpec) {
        ThreadStartData data = watchSpec + "#" + std::to_string(gBox.load()) + "#1";
        HANDLE thread = nullptr;
        controller->LaunchWorker(worker, data, true, false, thread);
        while (!controller->HasRegistered(thread)) DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it arm its wait
        return thread;
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

int Writer(const char* folder) {
    UseMachine(folder);
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    char c;
    while (read(0, &c, 1) == 1) {
        const std::string at = std::to_string(NowNs());
        RegSetValueEx(key, "At", 0, REG_SZ, reinterpret_cast<const BYTE*>(at.c_str()), at.size() + 1);
    }
    RegCloseKey(key);
    return 0;
}

bool WaitForReport(int before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gReports.load() == before) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_RegistryChangeOfAnotherProcessReported(benchmark::State& state) {
    auto& b = TheBench();
    const HANDLE thread = b.Watch("REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run#0");
    int toWriter = -1;
    const pid_t pid = vantrell::bench::StartWriter(b.machine.Folder(), toWriter);
    double worst = 0;
    for (auto _ : state) {
        const int before = gReports;
        if (write(toWriter, "x", 1) != 1) std::abort();
        if (!WaitForReport(before)) std::abort();
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key);
        char at[32] = {};
        DWORD size = sizeof at;
        RegQueryValueEx(key, "At", nullptr, nullptr, reinterpret_cast<BYTE*>(at), &size);
        RegCloseKey(key);
        const double seconds = static_cast<double>(gReportedAt - std::atoll(at)) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        // The watcher re-arms after its report; a write before that is folded into the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(toWriter);
    waitpid(pid, nullptr, 0);
    b.controller->StopAndJoin(thread, 10000);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_RegistryChangeOfAnotherProcessReported)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FolderChangeReported(benchmark::State& state) {
    auto& b = TheBench();
    const HANDLE thread = b.Watch("FOLDER#C:\\Watched\\#1");
    const fs::path folder = *HostPath("C:\\Watched");
    double worst = 0;
    int n = 0;
    for (auto _ : state) {
        const int before = gReports;
        const std::int64_t at = NowNs();
        std::ofstream(folder / ("f" + std::to_string(n++) + ".lnk")) << "x";
        if (!WaitForReport(before)) std::abort();
        const double seconds = static_cast<double>(gReportedAt - at) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    b.controller->StopAndJoin(thread, 10000);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_FolderChangeReported)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// Eighteen idle watchers (as many as all shields have), two seconds: the process's CPU time.
void BM_IdleWatchersCpu(benchmark::State& state) {
    auto& b = TheBench();
    for (int i = 0; i < 9; ++i) {
        b.Watch("REG#HKEY_LOCAL_MACHINE\\Software\\Idle" + std::to_string(i) + "#0");
        fs::create_directories(*HostPath("C:\\Idle" + std::to_string(i)));
        b.Watch("FOLDER#C:\\Idle" + std::to_string(i) + "\\#1");
    }
    double cpuMs = 0;
    for (auto _ : state) {
        timespec start{}, end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        cpuMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    }
    b.controller->StopAndJoin(nullptr, 10000);
    state.counters["cpu_ms_per_2s"] = cpuMs;
}
BENCHMARK(BM_IdleWatchersCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) return Writer(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& b = TheBench();
    b.controller->StopAndJoin(nullptr, 10000);
    b.quit = true;
    b.box.join();
    return 0;
}
