/*
 * Exercises ThreadControl, which starts worker objects on threads of their own, keeps a record per
 * thread, and signals and joins them. Workers come from a test library copied into the machine and
 * registered as two classes, one a worker and one not. Each launch passes a TestWorkerProbe's
 * address and a mode as start data, and the worker reports back through that probe: whether it
 * registered, what data it saw and its stop flag when it ended. Registrations arrive as messages
 * on the test thread, so waits that need them pump messages, while waits on the workers alone only
 * sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <thread>

#include "engine/platform/ThreadControl.h"
#include "engine/platform/ThreadOlePump.h"
#include "os/com/ComApartment.h"
#include "os/com/ComRegistration.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"
#include "tests/engine/platform/workers/TestWorkerProbe.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;
namespace fs = std::filesystem;

namespace {

// A ceiling in milliseconds for every wait that is expected to succeed.
constexpr DWORD kGenerous = 20000;
constexpr const char* kWorkersPath = "C:\\Program Files\\Vantrell\\TestWorkers.dll";

class ThreadControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m.Host(kWorkersPath).parent_path());
        // The registered server path must resolve inside the machine, so the built library is
        // copied there.
        fs::copy_file(VANTRELL_TEST_WORKERS, m.Host(kWorkersPath));
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(RegisterClassServer({kClsidTestWorker, "TestWorker", "", kWorkersPath}), S_OK);
        ASSERT_EQ(RegisterClassServer({kClsidTestNotAWorker, "TestNotAWorker", "", kWorkersPath}), S_OK);
        // Made only after COM is initialised on this thread.
        controller = MakeComObject<ThreadControl>();
    }
    void TearDown() override {
        // Released first so that workers holding in "hold" mode can end; otherwise the join below
        // would run to its limit.
        for (auto& probe : probes) SetEvent(probe.release);
        EXPECT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
        EXPECT_EQ(controller->RecordCount(), 0u);
        // The controller is released before COM is uninitialised.
        controller.Reset();
        // The events are closed only after the join, since workers may wait on them until they
        // end.
        for (auto& probe : probes) CloseHandle(probe.release);
        CoUninitialize();
    }

    TestWorkerProbe& NewProbe() {
        // A std::list keeps each probe's address fixed as more are added, which matters because
        // that address travels to the worker in its start data.
        probes.emplace_back();
        // A manual-reset event that starts unsignalled: a holding worker waits on it until the
        // test sets it.
        probes.back().release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        return probes.back();
    }
    static std::string DataFor(TestWorkerProbe& probe, const char* mode) {
        // For example, a probe at address 4096 launched in "hold" mode gets "4096#hold".
        return std::to_string(reinterpret_cast<std::uintptr_t>(&probe)) + "#" + mode;
    }
    HANDLE Launch(TestWorkerProbe& probe, const char* mode) {
        ThreadStartData data = DataFor(probe, mode);
        HANDLE thread = nullptr;
        // The data is handed over and no handle copy is requested, so only the thread handle comes
        // back.
        controller->LaunchWorker(kClsidTestWorker, data, true, false, thread);
        return thread;
    }
    // Dispatches this thread's messages (the workers' registrations) until `done`.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerous);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Dispatches what is posted to this thread, which is how the workers' registrations
            // complete.
            DoEvents();
            Sleep(1);
        }
        return true;
    }

    // Waits for the workers' threads without dispatching anything here.
    static bool WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerous);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Nothing is dispatched here, so a registration cannot complete while this waits.
            Sleep(1);
        }
        return true;
    }

    TestMachine m;
    ComPtr<ThreadControl> controller;
    std::list<TestWorkerProbe> probes;
};

TEST_F(ThreadControlTest, StartHandsTheDataOverOnceAndReturnsTheThread) {
    const struct {
        const char* what;
        bool steal;
        bool returnHandle;
        bool empty;
    } cases[] = {
        {"stolen", true, false, false},
        {"copied, handle duplicated", false, true, false},
        {"empty", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& probe = NewProbe();
        ThreadStartData data;
        if (!c.empty) data = DataFor(probe, "hold");
        // Kept so the probe's data can be compared after a steal has emptied the original.
        const ThreadStartData sent = data;
        HANDLE thread = nullptr;
        const HANDLE result = controller->LaunchWorker(kClsidTestWorker, data, c.steal, c.returnHandle, thread);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(GetThreadId(thread) != 0, true);
        if (c.returnHandle) {
            ASSERT_NE(result, nullptr);
            // A duplicated handle differs from the thread handle but names the same thread.
            EXPECT_NE(result, thread);
            EXPECT_EQ(GetThreadId(result), GetThreadId(thread));
            CloseHandle(result);
        } else {
            EXPECT_EQ(result, nullptr);
        }
        // The data stays in place only when it was copied and not empty: stolen data is moved out,
        // and empty data stays empty.
        EXPECT_EQ(data.has_value(), !c.steal && !c.empty);
        if (c.empty) {
            // Nothing reaches the probe: wait for the registration through the record instead.
            ASSERT_TRUE(PumpUntil([&] { return controller->HasRegistered(thread); }));
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return probe.registered.load(); }));
        EXPECT_EQ(probe.registerResult.load(), S_OK);
        EXPECT_TRUE(probe.hadData);
        EXPECT_EQ(probe.data, *sent);
        EXPECT_TRUE(probe.controllerCleared);
        EXPECT_TRUE(controller->HasRegistered(thread));
    }
    // The three workers are all still held, so all three records remain until TearDown.
    EXPECT_EQ(controller->RecordCount(), 3u);
}

TEST_F(ThreadControlTest, HaltSignalsEachRegisteredWorkerOnce) {
    auto& a = NewProbe();
    auto& b = NewProbe();
    auto& other = NewProbe();
    const HANDLE ta = Launch(a, "hold");
    Launch(b, "hold");
    const HANDLE tOther = Launch(other, "hold");
    ASSERT_TRUE(PumpUntil([&] { return a.registered && b.registered && other.registered; }));

    // One thread is halted, then all threads are halted twice. A flagAtEnd of 1 for each worker
    // shows that a worker already signalled is not signalled again.
    controller->HaltWorkers(ta);
    // The stopping state lasts only while a halt pass runs.
    EXPECT_FALSE(controller->IsStopping());
    controller->HaltWorkers();
    controller->HaltWorkers();
    for (auto* p : {&a, &b, &other}) SetEvent(p->release);
    ASSERT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
    EXPECT_EQ(a.flagAtEnd, 1);
    EXPECT_EQ(b.flagAtEnd, 1);
    EXPECT_EQ(other.flagAtEnd, 1);
    EXPECT_EQ(controller->RecordCount(), 0u);
    (void)tOther;
}

TEST_F(ThreadControlTest, HaltWithAHandleSignalsOnlyThatThread) {
    auto& chosen = NewProbe();
    auto& spared = NewProbe();
    const HANDLE thread = Launch(chosen, "hold");
    Launch(spared, "hold");
    ASSERT_TRUE(PumpUntil([&] { return chosen.registered && spared.registered; }));
    controller->HaltWorkers(thread);
    SetEvent(chosen.release);
    SetEvent(spared.release);
    // Sleeps without pumping; both workers end because both were released, but only the chosen one
    // was signalled.
    ASSERT_TRUE(WaitUntil([&] { return chosen.ended && spared.ended; }));
    ASSERT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
    EXPECT_EQ(chosen.flagAtEnd, 1);
    EXPECT_EQ(spared.flagAtEnd, 0);
}

TEST_F(ThreadControlTest, ARegistrationArrivingDuringTheStopPassIsSignalledAtOnce) {
    // The new thread first asks the controller for its interface (one call), then registers (the
    // next): carry out the first alone and leave the registration waiting at the OLE window. On a
    // slow machine the registration may not be waiting yet when the stop pass drains the window;
    // then the attempt is let through and made again.
    const auto posted = [] { return (GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE) != 0; };
    // Polls with short sleeps and dispatches nothing, so only the stop pass can carry out a
    // registration that is waiting at the window.
    const auto within = [](const std::function<bool()>& done, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto& late = NewProbe();
        Launch(late, "hold");
        // The first posted message is the worker's request for the controller's interface.
        ASSERT_TRUE(WaitUntil(posted));
        MSG msg;
        // Only that one message is taken and dispatched.
        ASSERT_TRUE(PeekMessage(&msg, LocateOleWindow(), 0, 0, PM_REMOVE));
        DispatchMessage(&msg);
        // The next posted message is the registration, which is left waiting.
        ASSERT_TRUE(WaitUntil(posted));
        ASSERT_FALSE(late.registered);
        // The pause grows by 50 ms with each attempt, giving the registration more time to be
        // posted before the pass.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 * (attempt + 1)));
        controller->HaltWorkers();
        // A registration completed by the halt pass must be signalled at once, which shows as
        // flagAtEnd 1 once the worker ends.
        if (within([&] { return late.registered.load(); }, 3000)) {
            EXPECT_EQ(late.registerResult.load(), S_OK);
            SetEvent(late.release);
            ASSERT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
            EXPECT_EQ(late.flagAtEnd, 1);
            return;
        }
        // Otherwise the registration is completed by pumping, and the worker is cleaned up before
        // the next attempt.
        ASSERT_TRUE(PumpUntil([&] { return late.registered.load(); }));
        SetEvent(late.release);
        ASSERT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
    }
    FAIL() << "the registration never waited at the window during a stop pass";
}

TEST_F(ThreadControlTest, CallsArrivingDuringTheStopPassCannotStartOrNestAStop) {
    auto apartment = CurrentApartment();
    ASSERT_NE(apartment, nullptr);
    long number = 0;
    std::string description;
    bool stoppingInside = false;
    // A sentinel that shows whether the posted call ran at all.
    std::size_t recordsInside = 99;
    std::thread([&] {
        // Posted from another thread, the call waits in this thread's queue and runs only when the
        // halt below pumps it, that is, during the stop pass.
        apartment->Post([&] {
            stoppingInside = controller->IsStopping();
            controller->HaltWorkers();  // nested: returns at once
            try {
                ThreadStartData data = std::string("unused");
                HANDLE thread = nullptr;
                controller->LaunchWorker(kClsidTestWorker, data, true, false, thread);
            } catch (const RuntimeError& e) {
                number = e.Number;
                description = e.Description;
            }
            recordsInside = controller->RecordCount();
        });
    }).join();
    controller->HaltWorkers();
    EXPECT_TRUE(stoppingInside);
    // A launch refused while stopping raises error 5.
    EXPECT_EQ(number, 5);
    EXPECT_EQ(description, "Can't create new monitoring thread while shutting down");
    // The refused launch leaves no record.
    EXPECT_EQ(recordsInside, 0u);
    // The stopping state clears once the pass returns.
    EXPECT_FALSE(controller->IsStopping());
}

TEST_F(ThreadControlTest, AFailedStartRaisesTheThreadsCodeAndLeavesNoRecord) {
    const struct {
        const char* what;
        CLSID clsid;
        HRESULT code;
    } cases[] = {
        {"class not registered", MakeGuid("{0BADC0DE-0000-4000-8000-000000000009}"), REGDB_E_CLASSNOTREG},
        {"object is no worker", kClsidTestNotAWorker, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreadStartData data = std::string("start data");
        HANDLE thread = nullptr;
        try {
            // The worker thread's failure surfaces here as a raised run-time error.
            controller->LaunchWorker(c.clsid, data, true, true, thread);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            // The error number is derived from the HRESULT that the thread reported.
            EXPECT_EQ(e.Number, NumberFromHResult(c.code));
        }
        ASSERT_TRUE(PumpUntil([&] {
            // The failed thread's record can be purged only once the thread has finished, so
            // purging repeats until none is left.
            controller->PurgeFinishedRecords();
            return controller->RecordCount() == 0;
        }));
    }
}

TEST_F(ThreadControlTest, RegisteringWithAnUnknownCookieFails) {
    ThreadStartData data;
    _ThreadControl* self = controller.Get();
    // Adds the reference that the out slot holds, which the Release at the end balances whether or
    // not the call changes the slot.
    self->AddRef();
    // Cookie 424242 was never issued by a launch.
    EXPECT_EQ(NumberFromHResult(controller->RegisterNewThread(424242, std::make_shared<std::atomic<LONG>>(0), &self, &data)),
              5);
    // A refused registration leaves the caller's slot as it was.
    EXPECT_EQ(self, controller.Get());
    self->Release();
}

TEST_F(ThreadControlTest, StopAndJoinEndsWorkersThatListenAndGivesUpOnOthersInTime) {
    auto& listens = NewProbe();
    auto& deaf = NewProbe();
    auto& unregistered = NewProbe();
    // "stoppable" workers end when signalled; "hold" workers wait for their event regardless.
    const HANDLE tListens = Launch(listens, "stoppable");
    const HANDLE tDeaf = Launch(deaf, "hold");
    ASSERT_TRUE(PumpUntil([&] { return listens.registered && deaf.registered; }));
    EXPECT_TRUE(controller->StopAndJoin(tListens, kGenerous));
    EXPECT_TRUE(listens.ended);
    EXPECT_EQ(listens.flagAtEnd, 1);
    // Only the joined thread's record is gone, so the deaf worker's record remains.
    EXPECT_EQ(controller->RecordCount(), 1u);

    // A worker that ignores its stop keeps running: the join gives up at its limit.
    EXPECT_FALSE(controller->StopAndJoin(tDeaf, 200));
    EXPECT_FALSE(deaf.ended);
    SetEvent(deaf.release);
    // Once released, the same worker ends and the join succeeds.
    EXPECT_TRUE(controller->StopAndJoin(tDeaf, kGenerous));

    // Asked to stop before it could register: its registration is signalled at once.
    Launch(unregistered, "stoppable");
    // No pumping first: the stop pass itself completes the late registration and signals it.
    EXPECT_TRUE(controller->StopAndJoin(nullptr, kGenerous));
    EXPECT_TRUE(unregistered.registered);
    EXPECT_EQ(unregistered.flagAtEnd, 1);
    EXPECT_EQ(controller->RecordCount(), 0u);
}

}  // namespace
