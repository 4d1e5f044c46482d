// Shield watchers: how soon a registry change of another process and a new file in a watched
// folder reach the program's text box, what idle watchers cost in CPU, and how many changes of a
// burst from several processes are never reported.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMachine.h"
#include "engine/platform/ThreadControl.h"
#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "os/machine/MachineSetup.h"
#include "os/machine/Paths.h"
#include "os/registry/Registry.h"
#include "os/road/Road.h"
#include "os/windows/Windows.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

// Wall-clock time rather than steady_clock, so a stamp the writer process stores in the registry
// can be compared with one taken here.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The text box: the time of the last report.
std::atomic<std::int64_t> gReportedAt{0};
// Counts every WM_SETTEXT the box receives; WaitForReport waits for this number to change.
std::atomic<int> gReports{0};
// Stays 0 until the box thread has created its window; the Bench constructor spins until it is
// set, because Watch passes this handle to each worker.
std::atomic<HWND> gBox{0};

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// With `gReading`, the box reads the Run key at each report, as the program does, and keeps the
// names of its values.
std::atomic<bool> gReading{false};
// Guards gSeen, which ReadRunKey fills on the box thread and seenAll reads on the benchmark
// thread.
std::mutex gSeenMutex;
std::set<std::string> gSeen;

// Returns without change if the key cannot be opened. Enumeration stops at the first nonzero
// result from RegEnumValue, and each name is built from the length that call reports. The key is
// closed before the lock is taken, so the lock is never held during registry reads.
void ReadRunKey() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != 0) return;
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    std::lock_guard lock(gSeenMutex);
    gSeen.insert(names.begin(), names.end());
}

// Any WM_SETTEXT counts as a report, whatever its text. The time is stored before the key is read,
// so reading the key does not add to the measured delay.
LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT) {
        gReportedAt = NowNs();
        ++gReports;
        if (gReading) ReadRunKey();
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// One shared instance holds the machine, the engine library registered as a COM server, the thread
// owning the box window, and the ThreadControl that launches watcher workers.
struct Bench {
    vantrell::bench::BenchMachine machine;
    std::thread box;
    std::atomic<bool> quit{false};
    ComPtr<ThreadControl> controller;
    CLSID worker;

    Bench() {
        const auto engine = PathForLibrary("C:\\Engine.dll");
        // Copies the built engine library to the machine path of C:\Engine.dll, so it can be
        // loaded and registered from inside that machine.
        fs::copy_file(VANTRELL_ENGINE_LIBRARY, *engine);
        CoInitialize(nullptr);
        // Registered the way regsvr32 does it: through the library's own entry point.
        void* library = dlopen(engine->c_str(), RTLD_NOW | RTLD_LOCAL);
        auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
        // Aborts if the library has no registration entry point, if registration fails, or if the
        // ProgID does not resolve; Watch needs the worker's class id.
        if (!reg || reg() != S_OK || CLSIDFromProgID("Engine.Worker", &worker) != S_OK) std::abort();
        fs::create_directories(*PathForLibrary("C:\\Watched"));
        // The box thread creates the window and pumps its messages. The wait times out after 100
        // ms, so the loop sees quit within about that long even when no message arrives.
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
    // The spec becomes "spec#<box handle>#1". For example, "FOLDER#C:\Watched\#1" turns into
    // "FOLDER#C:\Watched\#1#<handle>#1". This thread's events are pumped until the worker is
    // registered. The returned handle is what StopAndJoin is later given.
    HANDLE Watch(const std::string& watchSpec) {
        ThreadStartData data = watchSpec + "#" + std::to_string(gBox.load()) + "#1";
        HANDLE thread = nullptr;
        controller->LaunchWorker(worker, data, true, false, thread);
        while (!controller->HasRegistered(thread)) DoEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let it arm its wait
        return thread;
    }
};

// A function-local static is built on first use. Because of that, the child processes started with
// --writer or --burst, which return from main first, never build a machine, a box or a registered
// engine.
Bench& TheBench() {
    static Bench bench;
    return bench;
}

// Child mode: UseMachine points it at the parent's machine folder. Each byte read from stdin (the
// pipe StartWriter connects) stores the current NowNs as the value "At". The loop ends when the
// parent closes the pipe and read returns 0.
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

// `--burst FOLDER PREFIX COUNT`: sets the values PREFIX0 ... of the Run key, one write each.
int Burst(const char* folder, const std::string& prefix, int count) {
    UseMachine(folder);
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        const std::string data = "C:\\" + name + ".exe";
        RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), data.size() + 1);
    }
    RegCloseKey(key);
    return 0;
}

// The child re-executes this program in its --burst mode and exits with 127 if execl fails. The
// parent returns the pid at once, so all writers can run together.
pid_t StartBurst(const fs::path& folder, const std::string& prefix, int count) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string self = fs::read_symlink("/proc/self/exe");
        execl(self.c_str(), self.c_str(), "--burst", folder.c_str(), prefix.c_str(), std::to_string(count).c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Polls every 200 µs for up to 10 s for gReports to differ from before; it returns false on
// timeout, and both callers then abort.
bool WaitForReport(int before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gReports.load() == before) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Each iteration wakes the writer with one byte, waits for a report, and reads back the "At" stamp
// the writer stored. The delay is the box's report time minus that stamp, and both clocks are
// system_clock in different processes.
void BM_RegistryChangeOfAnotherProcessReported(benchmark::State& state) {
    auto& b = TheBench();
    const HANDLE thread = b.Watch("REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run#0");
    int toWriter = -1;
    const pid_t pid = vantrell::bench::StartWriter(b.machine.Folder(), toWriter);
    double worst = 0;
    for (auto _ : state) {
        // Taken before the write, so a report that arrives immediately is still seen as new.
        const int before = gReports;
        if (write(toWriter, "x", 1) != 1) std::abort();
        if (!WaitForReport(before)) std::abort();
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_READ, &key);
        char at[32] = {};
        DWORD size = sizeof at;
        RegQueryValueEx(key, "At", nullptr, nullptr, reinterpret_cast<BYTE*>(at), &size);
        RegCloseKey(key);
        // For example, At 1000000000 and a report at 1005000000 give 0.005 s, shown as 5 ms.
        const double seconds = static_cast<double>(gReportedAt - std::atoll(at)) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
        // The watcher re-arms after its report; a write before that is folded into the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closing the pipe ends the writer's read loop, so waitpid can return.
    close(toWriter);
    waitpid(pid, nullptr, 0);
    b.controller->StopAndJoin(thread, 10000);
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_RegistryChangeOfAnotherProcessReported)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FolderChangeReported(benchmark::State& state) {
    auto& b = TheBench();
    const HANDLE thread = b.Watch("FOLDER#C:\\Watched\\#1");
    const fs::path folder = *PathForLibrary("C:\\Watched");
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

// Eight processes set 1,000 Run values each at once; the box reads the key at every report. The
// changes never seen in 30 s after the writers ended are lost; the time is from the start of
// the writers until the box has seen every value.
void BM_BurstFromProcessesLost(benchmark::State& state) {
    auto& b = TheBench();
    const HANDLE thread = b.Watch("REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run#0");
    constexpr int kWriters = 8;
    constexpr int kEach = 1000;
    int round = 0;
    std::size_t lost = 0;
    // Names carry the round, as in R1W2_7 for round 1, writer 2, value 7. Clearing gSeen and
    // changing the prefix keep values from earlier rounds out of the count.
    for (auto _ : state) {
        {
            std::lock_guard lock(gSeenMutex);
            gSeen.clear();
        }
        // Set before the writers start, so every report during the burst reads the key.
        gReading = true;
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.push_back(StartBurst(b.machine.Folder(), "R" + std::to_string(round) + "W" + std::to_string(w) + "_", kEach));
        for (pid_t pid : writers) waitpid(pid, nullptr, 0);
        // Counts how many of the 8 × 1,000 expected names the box has recorded; names from other
        // rounds are ignored.
        const auto seenAll = [&] {
            std::lock_guard lock(gSeenMutex);
            std::size_t seen = 0;
            for (int w = 0; w < kWriters; ++w)
                for (int i = 0; i < kEach; ++i)
                    seen += gSeen.count("R" + std::to_string(round) + "W" + std::to_string(w) + "_" + std::to_string(i));
            return seen;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::size_t seen = seenAll();
        while (seen < kWriters * kEach && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen = seenAll();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Accumulates over all rounds. With 3 iterations, the changes counter is 3 × 8 × 1,000 =
        // 24,000, and lost is the part of those never seen.
        lost += kWriters * kEach - seen;
        gReading = false;
        ++round;
    }
    b.controller->StopAndJoin(thread, 10000);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["changes"] = static_cast<double>(round * kWriters * kEach);
}
BENCHMARK(BM_BurstFromProcessesLost)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Eighteen idle watchers (as many as all shields have), two seconds: the process's CPU time.
void BM_IdleWatchersCpu(benchmark::State& state) {
    auto& b = TheBench();
    // Nine registry watchers and nine folder watchers make the eighteen; their handles are not
    // kept.
    for (int i = 0; i < 9; ++i) {
        b.Watch("REG#HKEY_LOCAL_MACHINE\\Software\\Idle" + std::to_string(i) + "#0");
        fs::create_directories(*PathForLibrary("C:\\Idle" + std::to_string(i)));
        b.Watch("FOLDER#C:\\Idle" + std::to_string(i) + "\\#1");
    }
    double cpuMs = 0;
    for (auto _ : state) {
        timespec start{}, end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        // Combining seconds and nanoseconds handles a negative nanosecond difference. For example,
        // 1.20 s to 1.25 s of CPU time gives 50 ms.
        cpuMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
    }
    b.controller->StopAndJoin(nullptr, 10000);
    state.counters["cpu_ms_per_2s"] = cpuMs;
}
BENCHMARK(BM_IdleWatchersCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The child modes are dispatched before benchmark::Initialize. TheBench is first reached after the
// benchmarks run, so it is built here if no benchmark used it.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) return Writer(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "--burst") == 0) return Burst(argv[2], argv[3], std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& b = TheBench();
    b.controller->StopAndJoin(nullptr, 10000);
    // The box loop checks quit after each wait of at most 100 ms, so the join below ends shortly
    // after.
    b.quit = true;
    b.box.join();
    return 0;
}
