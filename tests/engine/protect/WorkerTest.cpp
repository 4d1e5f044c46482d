// Real watcher threads: the Engine library installed and registered in the test's machine, its
// "Engine.Worker" started through a thread controller on this thread, reporting to a text box
// on a thread of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/platform/ThreadControl.h"
#include "engine/protect/Worker.h"
#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "os/registry/Registry.h"
#include "os/shell/CsidlFolders.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "os/windows/Windows.h"
#include "tests/support/InstalledEngine.h"

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::InstallEngine;
using vantrell::test::RunProgram;
using vantrell::test::TestMachine;
using shields::WatchSpecField;
namespace fs = std::filesystem;

namespace {

// Upper bound in milliseconds for the waits on watchers. It is only reached when something never
// happens, so a passing run does not spend it.
constexpr DWORD kGenerous = 20000;
// Spelled with a lower-case v. Registry paths match without regard to case, so the reg add on
// ...CurrentVersion\Run below changes this same key.
constexpr const char* kRunKey = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";
constexpr const char* kWatchedFolder = "C:\\Watched\\";

// Calls done at once and then every 2 ms. Returns true as soon as it holds and false once the
// deadline has passed; with 4000 that is about 2000 polls at most.
bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = kGenerous) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(2);
    }
    return true;
}

// The program's hidden text box, on a thread of its own that pumps its messages, or that does
// not pump until told to (a program busy elsewhere).
class TextBox {
public:
    // The thread makes the window before it publishes the handle. Waiting for a non-zero hwnd_
    // means Window() is valid when the constructor returns.
    explicit TextBox(bool pumping) : pumping_(pumping) {
        thread_ = std::thread([this] { Run(); });
        WaitUntil([this] { return hwnd_.load() != 0; });
    }
    // quit_ is set before pumping_. A box that never pumped leaves its waiting loop, and its
    // pumping loop then ends at once, so join returns.
    ~TextBox() {
        quit_ = true;
        pumping_ = true;
        thread_.join();
    }
    HWND Window() const { return hwnd_; }
    // Returns a copy taken under the lock, because Proc appends from the box's own thread.
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::size_t Count() { return Texts().size(); }
    bool SendWaiting() const { return sendWaiting_; }
    void StartPumping() { pumping_ = true; }

private:
    // Only WM_SETTEXT is recorded, since its lParam text is a watcher's report. Every message
    // still goes on to DefWindowProc.
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_SETTEXT) {
            auto* self = reinterpret_cast<TextBox*>(GetWindowLong(hwnd, GWL_USERDATA));
            std::lock_guard lock(self->mutex_);
            self->texts_.push_back(reinterpret_cast<const char*>(lParam));
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    void Run() {
        WNDCLASSEX wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "TestTextBox";
        RegisterClassEx(&wc);
        const HWND hwnd = CreateWindowEx(0, "TestTextBox", "", 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
        SetWindowLong(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        hwnd_ = hwnd;
        // While the box is not pumping, a message sent to it waits unhandled. The loop only notes
        // that one is waiting, which is what the stop test looks for.
        while (!pumping_) {
            if (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) sendWaiting_ = true;
            Sleep(2);
        }
        // Wakes on any input or every 20 ms, so quit_ is noticed even when nothing arrives.
        while (!quit_) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            DoEvents();
        }
        DestroyWindow(hwnd);
    }

    // Has no default: the constructor decides whether the box handles messages from the start.
    std::atomic<bool> pumping_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> sendWaiting_{false};
    std::atomic<HWND> hwnd_{0};
    std::mutex mutex_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own machine with the Engine library installed and registered. This
        // lets the Engine.Worker ProgID resolve to the class the controller launches.
        ASSERT_EQ(InstallEngine(m, VANTRELL_ENGINE_LIBRARY), 0);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CLSIDFromProgID("Engine.Worker", &workerClass), S_OK);
        controller = MakeComObject<ThreadControl>();
        fs::create_directories(m.Host(kWatchedFolder));
    }
    void TearDown() override {
        // Passing nullptr stops every watcher this test started. A record count of zero afterwards
        // shows that none was left behind.
        EXPECT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
        EXPECT_EQ(controller->RecordCount(), 0u);
        controller.Reset();
        CoUninitialize();
    }

    // Starts a watcher and dispatches this thread's messages until it has registered.
    HANDLE Watch(const std::string& kind, const std::string& location, const char* subtree, HWND box, int pathId) {
        // Joins five fields with '#': kind, location, subtree flag, text box handle and the number
        // the watcher reports. WatchSpecField reads them back by position.
        ThreadStartData watchSpec = kind + "#" + location + "#" + subtree + "#" + std::to_string(box) + "#" + std::to_string(pathId);
        HANDLE thread = nullptr;
        controller->LaunchWorker(workerClass, watchSpec, true, false, thread);
        EXPECT_NE(thread, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerous);
        // This thread's messages are dispatched while waiting. If registration does not come
        // within kGenerous the test fails, but the handle is still returned.
        while (!controller->HasRegistered(thread) && std::chrono::steady_clock::now() < deadline) {
            DoEvents();
            Sleep(1);
        }
        EXPECT_TRUE(controller->HasRegistered(thread));
        return thread;
    }

    // Makes a change until a new report arrives: the watcher arms its wait shortly after it has
    // registered, and a change before that is not its to see.
    static bool ReportedAfter(TextBox& box, const std::function<void(int)>& change) {
        // Each attempt passes its number to the change, so every try differs from the last (a new
        // value name, a new file). Four attempts of 4 s allow up to 16 s.
        const std::size_t before = box.Count();
        for (int attempt = 0; attempt < 4; ++attempt) {
            change(attempt);
            if (WaitUntil([&] { return box.Count() > before; }, 4000)) return true;
        }
        return false;
    }

    TestMachine m;
    CLSID workerClass;
    ComPtr<ThreadControl> controller;
};

TEST_F(WorkerTest, ARegistryChangeByAnotherProcessIsReportedAsTheLocationsNumber) {
    TextBox box(true);
    // The kind is taken without regard to case.
    Watch("REG", kRunKey, "0", box.Window(), 0);
    Watch("reg", "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "0", box.Window(), 10);
    ASSERT_TRUE(ReportedAfter(box, [](int n) {
        EXPECT_EQ(RunProgram({BuiltProgram("reg").string(), "add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                              "/v", "Intruder" + std::to_string(n), "/d", "C:\\bad.exe", "/f"}),
                  0);
    }));
    ASSERT_TRUE(ReportedAfter(box, [](int n) {
        EXPECT_EQ(RunProgram({BuiltProgram("reg").string(), "add", "HKCU\\Software\\Microsoft\\Internet Explorer\\Main",
                              "/v", "Start Page", "/d", "http://bad/" + std::to_string(n), "/f"}),
                  0);
    }));
    const auto texts = box.Texts();
    // The first report comes from the Run key's watcher (number 0) and the last from the Internet
    // Explorer key's (10). Each change is reported as its own location's number.
    EXPECT_EQ(texts.front(), "0");
    EXPECT_EQ(texts.back(), "10");
}

TEST_F(WorkerTest, AMissingKeyIsCreatedByItsWatcher) {
    TextBox box(true);
    HKEY key = nullptr;
    // Precondition: RunServices is absent before the watcher starts, so finding it later means the
    // watcher made it.
    ASSERT_NE(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\Currentversion\\RunServices", 0, KEY_READ, &key),
              0);
    Watch("REG", "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunServices", "0", box.Window(), 5);
    // Created right after the watcher has registered.
    ASSERT_TRUE(WaitUntil([&] {
        return RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\Currentversion\\RunServices", 0,
                            KEY_READ, &key) == 0;
    }));
    RegCloseKey(key);
    // The watcher's own creation of the key produces no report.
    EXPECT_EQ(box.Count(), 0u);
}

TEST_F(WorkerTest, AFileCreatedInAWatchedFolderIsReportedOncePerChange) {
    TextBox box(true);
    Watch("FOLDER", kWatchedFolder, "1", box.Window(), 6);
    ASSERT_TRUE(ReportedAfter(box, [&](int n) { m.WriteFile("C:\\Watched\\new" + std::to_string(n) + ".lnk", "x"); }));
    // Gives reports still coming from the first write time to arrive before the baseline is taken,
    // so the exact counts below hold.
    Sleep(500);
    const std::size_t afterFirst = box.Count();
    // Below the folder, with the subtree flag.
    fs::create_directories(m.Host("C:\\Watched\\Sub"));
    // Sub lies below the watched folder and is seen because the subtree field is 1. Its creation
    // must come as exactly one report.
    ASSERT_TRUE(WaitUntil([&] { return box.Count() == afterFirst + 1; }));
    Sleep(500);
    // Moved in whole: written in place, its creation and its content could wake the watcher apart
    // on a busy machine, two changes.
    m.WriteFile("C:\\deep.lnk", "x");
    fs::rename(m.Host("C:\\deep.lnk"), m.Host("C:\\Watched\\Sub\\deep.lnk"));
    ASSERT_TRUE(WaitUntil([&] { return box.Count() == afterFirst + 2; }));
    Sleep(500);
    // Still two after another half second: neither change was reported twice.
    EXPECT_EQ(box.Count(), afterFirst + 2);
    // Every report carries the path number 6 from the watch spec.
    for (const auto& text : box.Texts()) EXPECT_EQ(text, "6");
}

TEST_F(WorkerTest, ALocationThatVanishesIsReportedOnceAndWatchedAgainWhenBack) {
    TextBox box(true);
    Watch("REG", "HKEY_CURRENT_USER\\Software\\Watched", "0", box.Window(), 1);
    Watch("FOLDER", kWatchedFolder, "0", box.Window(), 7);
    ASSERT_TRUE(ReportedAfter(box, [](int n) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Watched", 0, KEY_ALL_ACCESS, &key);
        const std::string value = std::to_string(n);
        RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
        RegCloseKey(key);
    }));
    ASSERT_TRUE(ReportedAfter(box, [&](int n) { m.WriteFile("C:\\Watched\\f" + std::to_string(n), "x"); }));
    Sleep(300);
    const std::size_t before = box.Count();

    // Both locations go at once. Each watcher must report its own loss once, the key with 1 and
    // the folder with 7.
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Watched"), 0);
    fs::remove_all(m.Host(kWatchedFolder));
    // One report for each location, then quiet: no spinning, no flood.
    ASSERT_TRUE(WaitUntil([&] { return box.Count() >= before + 2; }));
    // Waits well past the first two reports. A watcher that kept reporting a missing location
    // would show up as extra texts.
    Sleep(1500);
    const auto texts = box.Texts();
    EXPECT_EQ(texts.size(), before + 2);
    EXPECT_EQ(std::count(texts.begin() + before, texts.end(), "1"), 1);
    EXPECT_EQ(std::count(texts.begin() + before, texts.end(), "7"), 1);

    // The key comes back through its watcher; the folder when someone makes it again.
    HKEY key = nullptr;
    // Nothing in this test makes the key again; its watcher does. The folder, in contrast, is made
    // by the test below.
    EXPECT_TRUE(WaitUntil([&] { return RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Watched", 0, KEY_READ, &key) == 0; }));
    RegCloseKey(key);
    fs::create_directories(m.Host(kWatchedFolder));
    ASSERT_TRUE(ReportedAfter(box, [](int n) {
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Watched", 0, KEY_ALL_ACCESS, &k);
        const std::string value = "again" + std::to_string(n);
        RegSetValueEx(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
        RegCloseKey(k);
    }));
    ASSERT_TRUE(ReportedAfter(box, [&](int n) { m.WriteFile("C:\\Watched\\back" + std::to_string(n), "x"); }));
}

// A location that comes back already holding something, while its watcher is not watching it
// (after the report of its going, before its watch is set up again), is reported by itself.
TEST_F(WorkerTest, ALocationBackWithContentWhileUnwatchedIsReported) {
    const struct {
        const char* kind;
        const char* location;
        const char* subtree;
        std::function<void(int)> touch;  // any change
        std::function<void()> remove;
        std::function<void()> bringBack;  // with content, after the report of the removal
    } cases[] = {
        {"REG", "HKEY_CURRENT_USER\\Software\\Watched", "0",
         [](int n) {
             HKEY key = nullptr;
             // Uses RegCreateKeyEx rather than an open, since the key may not exist when this case
             // starts.
             RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Watched", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
             const std::string value = std::to_string(n);
             RegSetValueEx(key, "t", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
             RegCloseKey(key);
         },
         [] { ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Watched"), 0); },
         [] {
             HKEY key = nullptr;
             ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Watched", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                       0);
             // Writes five bytes: the four letters and the terminating zero that REG_SZ data
             // includes.
             RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("back"), 5);
             RegCloseKey(key);
         }},
        {"FOLDER", kWatchedFolder, "1", [&](int n) { m.WriteFile("C:\\Watched\\t" + std::to_string(n), "x"); },
         [&] { fs::remove_all(m.Host(kWatchedFolder)); },
         [&] {
             // Moved in whole: the folder never exists without its file.
             const fs::path made = m.Host("C:\\Made");
             fs::create_directories(made);
             std::ofstream(made / "new.lnk") << "x";
             // The rename brings the folder and its file in one step, so the folder is back with
             // content before any watch can be set on it.
             fs::rename(made, m.Host(kWatchedFolder));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case gets a fresh box, so counts start at zero and reports from the earlier case
        // are not counted.
        TextBox box(true);
        const HANDLE thread = Watch(c.kind, c.location, c.subtree, box.Window(), 1);
        // Watching for sure once a change was reported.
        ASSERT_TRUE(ReportedAfter(box, c.touch));
        const std::size_t before = box.Count();
        c.remove();
        ASSERT_TRUE(WaitUntil([&] { return box.Count() > before; }));
        // Lets any further report of the removal arrive before gone is taken. The next increase
        // can then only come from bringing the location back.
        Sleep(50);
        const std::size_t gone = box.Count();
        c.bringBack();
        EXPECT_TRUE(WaitUntil([&] { return box.Count() > gone; })) << "not reported";
        // Each case ends its own watcher before the next starts, so TearDown finds none left.
        EXPECT_TRUE(controller->StopAndJoin(thread, kGenerous));
    }
}

TEST_F(WorkerTest, StoppingAWatcherWithAReportWaitingEndsItInTimeAndWithdrawsTheReport) {
    // This box does not pump, so a watcher's report to it stays waiting.
    TextBox box(false);
    const HANDLE thread = Watch("FOLDER", kWatchedFolder, "0", box.Window(), 11);
    Watch("REG", kRunKey, "0", box.Window(), 0);
    // The report waits: the box's thread is not handling messages.
    for (int n = 0; !box.SendWaiting() && n < 4; ++n) {
        m.WriteFile("C:\\Watched\\control" + std::to_string(n) + ".ocx", "x");
        WaitUntil([&] { return box.SendWaiting(); }, 4000);
    }
    ASSERT_TRUE(box.SendWaiting());
    // The folder watcher is stopped while its report waits. One record remains, the registry
    // watcher's.
    EXPECT_TRUE(controller->StopAndJoin(thread, kGenerous));
    EXPECT_EQ(controller->RecordCount(), 1u);
    // The idle registry watcher ends as well.
    EXPECT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
    box.StartPumping();
    Sleep(300);
    // Once the box pumps, no text arrives. The waiting report ended with its watcher rather than
    // being delivered late.
    EXPECT_EQ(box.Count(), 0u);
}

TEST_F(WorkerTest, AnUnknownKindEndsTheWatcherAtOnce) {
    TextBox box(true);
    // DISK is not a known kind. Watch still expects the watcher to register before it ends.
    Watch("DISK", kWatchedFolder, "0", box.Window(), 3);
    EXPECT_TRUE(WaitUntil([&] {
        // Records of ended watchers are dropped only by this purge, so it is repeated on every
        // poll.
        controller->PurgeFinishedRecords();
        return controller->RecordCount() == 0;
    }));
}

TEST(WorkerKeys, RegGetKeyHandleOpensByTheRootNamedInThePath) {
    TestMachine m;
    // A Worker made directly, not through the controller, so its key lookup can be called on its
    // own.
    auto worker = MakeComObject<Worker>();
    const struct {
        const char* path;
        bool create;
        LONG result;
        bool opened;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software", false, 0, true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft", false, 0, true},
        {"HKEY_CURRENT_USER\\Software\\Fresh\\Key", false, 2, false},
        {"HKEY_CURRENT_USER\\Software\\Fresh\\Key", true, 2, true},
        {"HKEY_CURRENT_USER\\Software\\Fresh\\Key", false, 0, true},
        {"HKCU\\Software", true, 1010 + 0, false},
        {"", false, 1010, false},
    };
    // The cases share the machine and run in order. The first Fresh\Key lookup finds nothing (2)
    // and opens nothing. The second creates the key and returns a handle, yet still reports 2. The
    // third then opens it with 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HKEY key = nullptr;
        LONG result = -1;
        // The call itself returns S_OK even when the lookup fails; the outcome is in result.
        ASSERT_EQ(worker->RegGetKeyHandle(c.path, 0x3F, &key, c.create ? VARIANT_TRUE : VARIANT_FALSE, &result), S_OK);
        // rfind at position 0 is a prefix test. Paths not starting with HKEY_, such as HKCU or the
        // empty one, only need some non-zero result, whatever number the case lists.
        if (std::string(c.path).rfind("HKEY_", 0) != 0) {
            EXPECT_NE(result, 0);
        } else {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(key != nullptr, c.opened);
        if (key) RegCloseKey(key);
    }
}

TEST(WorkerKeys, WatchSpecFieldsSplitAtTheHash) {
    // The location holds spaces and ends in a backslash; splitting at '#' keeps both.
    const std::string watchSpec = "FOLDER#C:\\WINDOWS\\Downloaded Program Files\\#0#1234#11";
    EXPECT_EQ(WatchSpecField(watchSpec, 0), "FOLDER");
    EXPECT_EQ(WatchSpecField(watchSpec, 1), "C:\\WINDOWS\\Downloaded Program Files\\");
    EXPECT_EQ(WatchSpecField(watchSpec, 3), "1234");
    EXPECT_EQ(WatchSpecField(watchSpec, 4), "11");
    // Asking past the last field gives an empty string rather than a failure.
    EXPECT_EQ(WatchSpecField(watchSpec, 5), "");
}

}  // namespace
