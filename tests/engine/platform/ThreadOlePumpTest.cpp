/*
 * Tests how LocateOleWindow finds the hidden window of the calling thread's COM apartment, the
 * per-window finder callbacks it relies on, and how DrainOleWindow runs calls queued at that
 * window without the thread's own loop. TestMachine picks the emulated kind of Windows, and
 * OnNewThread gives every case a clean thread. The NT case shows that call order matters: the
 * first window kind a thread finds is the only kind it looks for afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/platform/ThreadOlePump.h"
#include "os/com/ComApartment.h"
#include "os/windows/Messages.h"
#include "os/processes/Threads.h"
#include "os/windows/Windows.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::TestMachine;

namespace {

constexpr DWORD kGenerous = 20000;

// Each finder choice belongs to the thread that made it: every case runs on a fresh thread.
template <class Body>
void OnNewThread(Body body) {
    // Joining blocks until the body ends, so its expectations finish while the TestMachine of the
    // caller is still alive.
    std::thread(body).join();
}

// Creates a window owned by the calling thread, so a finder walking that thread's windows meets
// it.
HWND MakeWindow(const char* className, const char* title) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = className;
    RegisterClassEx(&wc);
    return CreateWindowEx(0, className, title, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr);
}

TEST(ThreadOlePump, FindsTheApartmentWindowOnEachKindOfWindows) {
    // SCOPED_TRACE tags every failure with the kind of Windows being emulated.
    for (const OsKind os : {OsKind::Xp, OsKind::Win98, OsKind::Me, OsKind::Win2000}) {
        SCOPED_TRACE(OsKindName(os));
        TestMachine m(os);
        OnNewThread([] {
            // Before CoInitialize the thread has no apartment window, so the lookup gives 0.
            EXPECT_EQ(LocateOleWindow(), 0u);  // no apartment yet
            ASSERT_EQ(CoInitialize(nullptr), S_OK);
            const HWND apartment = CurrentApartment()->Window();
            // Another window of the thread that only looks alike comes first.
            const HWND decoy = MakeWindow("OleMainThreadWndClassX", "");
            // Asked twice, so that the second lookup, which follows the choice the first one made,
            // also skips the decoy whose class name only extends the real one.
            EXPECT_EQ(LocateOleWindow(), apartment);
            EXPECT_EQ(LocateOleWindow(), apartment);
            DestroyWindow(decoy);
            CoUninitialize();
        });
    }
}

// On NT, a thread without an apartment gets the component manager window; a window of another
// class alone gives 0.
TEST(ThreadOlePump, NTFallsBackToTheComponentManagerWindowAndRemembersIt) {
    TestMachine m;
    OnNewThread([] {
        const HWND other = MakeWindow("SomethingElse", "");
        EXPECT_EQ(LocateOleWindow(), 0u);
        const HWND manager = MakeWindow(kCompMgrWindowClass, "");
        EXPECT_EQ(LocateOleWindow(), manager);
        // From now on this thread looks for that window only.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // The apartment window now exists, yet the remembered choice still returns the manager
        // window.
        EXPECT_EQ(LocateOleWindow(), manager);
        CoUninitialize();
        DestroyWindow(manager);
        DestroyWindow(other);
    });
}

TEST(ThreadOlePump, FindersAcceptTheirWindowsOnly) {
    TestMachine m;
    OnNewThread([] {
        const struct {
            const char* what;
            WNDENUMPROC finder;
            const char* className;
            const char* title;
            bool accepted;
        } cases[] = {
            {"wide, exact", MatchOleWindowWide, "OleMainThreadWndClass", "OleMainThreadWndName", true},
            {"wide, longer class", MatchOleWindowWide, "OleMainThreadWndClass2", "OleMainThreadWndName", false},
            {"ansi, longer class", MatchOleWindowAnsi, "OleMainThreadWndClass 0x0400", "", true},
            {"ansi, other class", MatchOleWindowAnsi, "Edit", "OleMainThreadWndName", false},
            {"rpc 95", MatchRpcWindow95, "WIN95 RPC Wmsg 0x1", "", true},
            {"rpc 95, other", MatchRpcWindow95, "OleMainThreadWndClass", "", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const HWND w = MakeWindow(c.className, c.title);
            HWND found = 0;
            // The finder is called directly with the address of found, the same LPARAM form an
            // enumeration passes to it.
            c.finder(w, reinterpret_cast<LPARAM>(&found));
            // A rejected window leaves found at 0.
            EXPECT_EQ(found, c.accepted ? w : 0u);
            DestroyWindow(w);
        }
        // A class match without the title is taken but the search goes on.
        const HWND w = MakeWindow("OleMainThreadWndClass", "");
        HWND found = 0;
        // Returning 1 lets the enumeration continue, so a later window that also has the title can
        // still replace this one.
        EXPECT_EQ(MatchOleWindowWide(w, reinterpret_cast<LPARAM>(&found)), 1);
        EXPECT_EQ(found, w);
        DestroyWindow(w);
    });
}

TEST(ThreadOlePump, DrainRunsTheCallsWaitingAtTheWindowWithoutTheThreadsLoop) {
    TestMachine m(OsKind::Win98);
    OnNewThread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        auto apartment = CurrentApartment();
        std::atomic<int> ran{0};
        // The posts come from another thread and are joined, so both calls wait at the apartment
        // window before the drain.
        std::thread([&] {
            apartment->Post([&] { ++ran; });
            apartment->Post([&] { ++ran; });
        }).join();
        // A message with no window is posted to show that the drain takes only what waits at the
        // window.
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 5, 0, 0);
        DrainOleWindow(LocateOleWindow(), false);
        EXPECT_EQ(ran, 2);
        // The thread's own message stays for its loop.
        MSG msg;
        // HWND_THREAD_ONLY peeks only at messages without a window, and PM_NOREMOVE leaves that
        // message queued.
        EXPECT_TRUE(PeekMessage(&msg, HWND_THREAD_ONLY, 0, 0, PM_NOREMOVE));
        CoUninitialize();
    });
}

// With no window and true, the drain removes the thread's messages from WM_USER to 0x7FFF; 0x8000
// and WM_USER - 1 stay, in the order they were posted.
TEST(ThreadOlePump, WithoutAWindowTheThreadsUserMessagesAreDrained) {
    TestMachine m;
    OnNewThread([] {
        PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
        PostThreadMessage(GetCurrentThreadId(), 0x7FFF, 0, 0);
        PostThreadMessage(GetCurrentThreadId(), 0x8000, 0, 0);  // past the range
        PostThreadMessage(GetCurrentThreadId(), WM_USER - 1, 0, 0);
        ASSERT_EQ(LocateOleWindow(), 0u);
        DrainOleWindow(0, true);
        MSG msg;
        std::vector<UINT> left;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) left.push_back(msg.message);
        EXPECT_EQ(left, (std::vector<UINT>{0x8000, WM_USER - 1}));
    });
}

}  // namespace
