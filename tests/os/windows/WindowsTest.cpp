/*
 * Tests the win layer's window emulation on a test machine: class registration, swapping a window
 * procedure and putting it back, the parent/child tree, titles, geometry, edit-control
 * notifications, WM_SETTEXT sent by another process, and how handles and the run folder are kept
 * on disk. The fixture registers "BaseWindow" once per process and empties the global logs before
 * each test. BaseProc and HookProc write into those logs, so a test can compare the exact order in
 * which procedures ran. RunSender forks the os_sendtext helper and keeps dispatching this thread's
 * messages until the helper exits.
 */
#include "os/windows/Windows.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/machine/Machine.h"
#include "os/processes/Threads.h"
#include "os/types/WinError.h"
#include "tests/support/TestMachine.h"

// Needed so posix_spawn can hand the current environment to /bin/true.
extern char** environ;

namespace {

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::TestMachine;

std::vector<std::string> gCalls;  // window procedures called, outermost first
std::vector<WPARAM> gCommands;    // WM_COMMAND wParams received by the parent
// Procedure that SetWindowLong returned; HookProc forwards to it, so it must be set before the
// hook first runs.
WNDPROC gOriginal = nullptr;

// Logs only right clicks and WM_NULL, which shows whether the hook rewrote a message on its way
// through. It also records WM_COMMAND wParams so edit notifications sent to the parent can be
// checked; every message still reaches DefWindowProc.
LRESULT BaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_RBUTTONDOWN || msg == WM_NULL) gCalls.push_back(msg == WM_NULL ? "base:null" : "base:rbutton");
    if (msg == WM_COMMAND) gCommands.push_back(wParam);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Swallows right clicks by passing them on as WM_NULL, like a hook over another module's window.
LRESULT HookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before forwarding, so "hook" always comes before the base procedure's entry.
    gCalls.push_back("hook");
    if (msg == WM_RBUTTONDOWN) msg = WM_NULL;
    return CallWindowProc(gOriginal, hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // Static because the registration lasts for the whole process: a second RegisterClassEx of
        // the same name fails, as the next test shows.
        static bool registered = false;
        if (!registered) {
            WNDCLASSEX wc;
            wc.lpfnWndProc = BaseProc;
            wc.lpszClassName = "BaseWindow";
            ASSERT_NE(RegisterClassEx(&wc), 0);
            registered = true;
        }
        // Each test starts with empty logs, whatever earlier tests sent.
        gCalls.clear();
        gCommands.clear();
    }
    // Gives WS_CHILD only when a parent is given, and always uses the rectangle 10,20 sized
    // 100x50. The id travels in the HMENU slot and comes back as GWL_ID; for example, Make(main,
    // "edit", "player", 2) gives a child whose GWL_ID is 2.
    static HWND Make(HWND parent = 0, const char* cls = "BaseWindow", const char* title = "", int id = 0) {
        return CreateWindowEx(0, cls, title, parent != 0 ? WS_CHILD : 0, 10, 20, 100, 50, parent,
                              reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    TestMachine machine_;
};

TEST_F(Windows, ClassesRegisterOnceAndUnknownClassesFail) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = BaseProc;
    wc.lpszClassName = "basewindow";  // names ignore case
    // Fails because SetUp already registered "BaseWindow", and the names compare without regard to
    // case.
    EXPECT_EQ(RegisterClassEx(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // An unregistered class gives handle 0 rather than a window.
    EXPECT_EQ(Make(0, "NoSuchClass"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, ReplacedProcedureChainsToTheOldOneAndCanBePutBack) {
    HWND hwnd = Make();
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    // SetWindowLong returns the previous procedure, which becomes the procedure HookProc chains
    // to.
    gOriginal = reinterpret_cast<WNDPROC>(SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HookProc)));
    EXPECT_EQ(gOriginal, BaseProc);
    EXPECT_EQ(GetWindowLong(hwnd, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(HookProc));

    // SendMessage runs the procedures at once: the hook turns the right click into WM_NULL, so the
    // base procedure logs "base:null".
    SendMessage(hwnd, WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"hook", "base:null"}));

    gCalls.clear();
    // Putting the base procedure back returns the hook as the previous value.
    EXPECT_EQ(SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gOriginal)),
              reinterpret_cast<LONG_PTR>(HookProc));
    // The posted message waits in the queue until DoEvents dispatches it, and now only the base
    // procedure sees it.
    PostMessage(hwnd, WM_RBUTTONDOWN, 0, 0);
    DoEvents();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"base:rbutton"}));

    // Window 0 cannot be hooked.
    EXPECT_EQ(SetWindowLong(0, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HookProc)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Windows, TitlesClassesAndTheFamilyTree) {
    HWND main = Make(0, "BaseWindow", "Main");
    HWND a = Make(main, "BaseWindow", "first", 1);
    HWND flash = Make(main, "edit", "player", 2);
    HWND inner = Make(a, "edit", "inner", 3);
    ASSERT_NE(inner, 0u);
    std::vector<HWND> all{main, a, flash, inner};
    // Sorting and then checking unique proves that all four handles are different.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());

    EXPECT_EQ(WindowText(main), "Main");
    EXPECT_TRUE(SetWindowText(main, "Renamed"));
    // With 5 bytes, GetWindowText copies 4 characters plus the terminator and returns 4, so
    // "Renamed" reads back as "Rena".
    char buffer[5];
    EXPECT_EQ(GetWindowText(main, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Rena");
    // The class name comes back as "Edit" even though it was created as "edit".
    EXPECT_EQ(WindowClassName(flash), "Edit");
    // "BaseWindow" is cut to 4 characters by the same 5-byte buffer.
    EXPECT_EQ(GetClassName(main, buffer, sizeof buffer), 4);

    EXPECT_EQ(GetParent(inner), a);
    // Children are kept in creation order: a first, then flash, and nothing follows flash.
    EXPECT_EQ(GetWindow(main, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), flash);
    EXPECT_EQ(GetWindow(flash, GW_HWNDNEXT), 0u);
    // inner is also an edit but is a grandchild, so the first match is flash; the class name
    // matches without regard to case.
    EXPECT_EQ(FindWindowEx(main, 0, "EDIT", nullptr), flash);  // direct children only
    // Searching after flash finds no later edit child.
    EXPECT_EQ(FindWindowEx(main, flash, "edit", nullptr), 0u);
    // Parent 0 searches the top-level windows by title alone.
    EXPECT_EQ(FindWindowEx(0, 0, nullptr, "Renamed"), main);
    EXPECT_EQ(GetWindowLong(flash, GWL_ID), 2);

    std::vector<HWND> seen;
    auto collect = [](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
    };
    // Depth first: a, then a's child inner, then flash.
    EnumChildWindows(main, collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, inner, flash}));
    seen.clear();
    // Only top-level windows belong to the thread list, so the children do not appear.
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{main}));

    // Destroying the parent also destroys every window below it.
    EXPECT_TRUE(DestroyWindow(main));
    for (HWND h : {main, a, flash, inner}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, VisibilityPositionAndForeground) {
    HWND main = Make();
    HWND child = CreateWindowEx(0, "BaseWindow", "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, main, nullptr, nullptr,
                                nullptr);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(child));  // hidden with its parent
    // ShowWindow returns the previous visibility: FALSE here, because main was hidden; the next
    // call returns TRUE because it was shown.
    EXPECT_FALSE(ShowWindow(main, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(main, SW_HIDE));

    // The rectangle is left,top plus width,height: bottom = 200 + 400 = 600.
    MoveWindow(main, 100, 200, 300, 400, TRUE);
    RECT r;
    ASSERT_TRUE(GetWindowRect(main, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 600);
    // SWP_NOMOVE keeps left at 100 while the width becomes 50.
    SetWindowPos(main, HWND_TOP, 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right - r.left, 50);
    GetWindowRect(child, &r);  // screen position: the parent's plus its own
    EXPECT_EQ(r.left, 105);
    EXPECT_EQ(r.top, 205);

    EXPECT_TRUE(SetForegroundWindow(main));
    EXPECT_EQ(GetForegroundWindow(), main);
    // Destroying the foreground window leaves no foreground window.
    DestroyWindow(main);
    EXPECT_EQ(GetForegroundWindow(), 0u);

    // The test expects a fixed 1024x768 screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // The cursor position set here reads back unchanged.
    SetCursorPos(12, 34);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

TEST_F(Windows, EditNotifiesOnEveryWriteEvenOfTheSameText) {
    HWND parent = Make();
    HWND edit = Make(parent, "edit", "", 7);
    int changes = 0;
    std::string lastSeen;
    SetEditChangeHandler(edit, [&](HWND h) {
        ++changes;
        lastSeen = WindowText(h);
    });
    // Writing "13" twice still notifies twice, so three writes give three changes and the last one
    // sees "".
    for (const char* text : {"13", "13", ""}) {
        EXPECT_EQ(SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), TRUE);
    }
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(lastSeen, "");
    // Each write also sends WM_COMMAND to the parent, with the control id 7 in the low word and
    // EN_CHANGE in the high word.
    ASSERT_EQ(gCommands.size(), 3u);
    EXPECT_EQ(LOWORD(gCommands[0]), 7);
    EXPECT_EQ(HIWORD(gCommands[0]), EN_CHANGE);
    DestroyWindow(parent);
}

// Runs the helper that sends WM_SETTEXT from another process, pumping this thread until it ends.
int RunSender(const std::string& hwnd, const std::string& text, uid_t asUser = 0) {
    const std::string program = BuiltProgram("os_sendtext").string();
    const std::string folder = win::CurrentMachine().Folder().string();
    // The child drops to asUser when one is given, exiting 99 if setuid fails and 98 if execl
    // fails; both show up as the helper's exit code.
    pid_t pid = fork();
    if (pid == 0) {
        if (asUser != 0 && setuid(asUser) != 0) _exit(99);
        // The helper gets the machine folder, the handle as text and the new text.
        execl(program.c_str(), program.c_str(), folder.c_str(), hwnd.c_str(), text.c_str(), nullptr);
        _exit(98);
    }
    if (pid < 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polling without blocking lets this thread keep dispatching the helper's message while the
    // helper runs; each turn waits up to 20 ms for input.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        // After 60 seconds the helper is killed and reaped, and -1 is returned.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        DoEvents();
    }
    // A helper ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Windows, SetTextFromAnotherProcessRunsTheChangeHandlerFirst) {
    HWND parent = Make();
    HWND edit = Make(parent, "edit", "", 1);
    std::vector<std::string> seen;
    SetEditChangeHandler(edit, [&](HWND h) { seen.push_back(WindowText(h)); });
    // Sending the same text twice runs the handler twice, matching the in-process case.
    EXPECT_EQ(RunSender(std::to_string(edit), "13"), 0);
    EXPECT_EQ(RunSender(std::to_string(edit), "13"), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"13", "13"}));
    EXPECT_EQ(WindowText(edit), "13");

    DestroyWindow(parent);
    // The test expects exit code 2 for a destroyed handle, for a value never handed out and for 0,
    // and the handler does not run for any of them.
    EXPECT_EQ(RunSender(std::to_string(edit), "14"), 2);
    EXPECT_EQ(RunSender("4026531839", "14"), 2);  // never handed out
    EXPECT_EQ(RunSender("0", "14"), 2);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Windows, UnknownOrDeadHandlesFailAtOnce) {
    HWND hwnd = Make();
    DestroyWindow(hwnd);
    // The handles tried are a destroyed window, zero and a value never allocated.
    for (HWND h : {hwnd, HWND{0}, HWND{0xFFFFFF00u}}) {
        // Clearing the error first shows that SendMessage itself set ERROR_INVALID_WINDOW_HANDLE.
        SetLastError(0);
        EXPECT_EQ(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0) << h;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << h;
        EXPECT_FALSE(IsWindow(h)) << h;
        if (h != 0) {  // 0 posts to the thread itself
            EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0)) << h;
        }
    }
}

TEST_F(Windows, HandlesStayUniqueAcrossProcessesOfTheMachine) {
    // A block of handles reserved by another process is never handed out here.
    const auto owners = win::CurrentMachine().RunFolder() / "windows";
    HWND first = Make();
    // Handles are taken in blocks of 256, and an owner file is named after the block number,
    // handle / 256; handle 513, for example, would need "2.owner".
    ASSERT_TRUE(std::filesystem::exists(owners / (std::to_string(first / 256) + ".owner")));
    std::vector<HWND> made{first};
    // 300 more windows cannot all fit in one block of 256, so a second block and its owner file
    // must appear.
    for (int i = 0; i < 300; ++i) made.push_back(Make());  // crosses into a second block
    std::vector<HWND> sorted = made;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_TRUE(std::filesystem::exists(owners / (std::to_string(made.back() / 256) + ".owner")));
    for (HWND h : made) DestroyWindow(h);
}

// The run folder (also one an older version left open), its sockets and the handle files in it are
// their owner's alone, whatever the umask.
TEST_F(Windows, TheRunFolderAndWhatItHoldsArePrivateWhateverTheUmask) {
    const auto run = win::CurrentMachine().RunFolder();
    // The run folder is created first with mode 0755 and the umask is set to 0, so a private mode
    // can only come from the window code tightening both.
    ASSERT_TRUE(std::filesystem::create_directory(run));
    chmod(run.c_str(), 0755);
    const mode_t old = umask(0);
    HWND hwnd = Make();
    umask(old);
    ASSERT_NE(hwnd, 0u);
    const auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        // lstat reports the entry itself rather than a link target; a failed lstat gives 07777,
        // which fails every comparison.
        return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(mode(run), 0700u);
    EXPECT_EQ(mode(run / "windows"), 0700u);
    size_t sockets = 0, files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run)) {
        if (entry.is_directory()) continue;
        (entry.is_socket() ? sockets : files) += 1;
        EXPECT_EQ(mode(entry.path()), 0600u) << entry.path();
    }
    // Exactly one socket is expected, the one this process serves on.
    EXPECT_EQ(sockets, 1u);
    EXPECT_GE(files, 2u);
    DestroyWindow(hwnd);
}

// A process killed while it served its windows leaves its socket behind; the next process to serve
// windows on the machine removes it, and leaves the socket of a process that still runs.
TEST_F(Windows, SocketsOfEndedProcessesGoAtTheNextStart) {
    const auto run = win::CurrentMachine().RunFolder();
    std::error_code ec;
    // The run folder must exist before the stale sockets can be bound in it.
    ASSERT_TRUE(win::CurrentMachine().MakeRunFolder(ec));
    pid_t ended = 0;
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    // Spawning /bin/true and reaping it gives a pid that has certainly ended.
    ASSERT_EQ(posix_spawn(&ended, program, nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(ended, &status, 0), ended);
    // bind creates the socket file and close leaves it on disk, as a killed process would.
    const auto leaveSocket = [&](long pid) {
        const std::string path = (run / ("wnd-" + std::to_string(pid) + ".sock")).string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        close(fd);
        return run / ("wnd-" + std::to_string(pid) + ".sock");
    };
    const auto left = leaveSocket(ended);
    // Pid 1 is always running, so its socket must survive the cleanup.
    const auto running = leaveSocket(1);
    HWND hwnd = Make();
    ASSERT_NE(hwnd, 0u);
    // symlink_status checks the socket file itself without connecting to it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(running)));
    EXPECT_TRUE(std::filesystem::exists(run / ("wnd-" + std::to_string(getpid()) + ".sock")));
    DestroyWindow(hwnd);
}

TEST_F(Windows, PeerOfAnotherUserIsRefused) {
    // Running the helper as another user needs setuid, which only root may call.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the sender as another user";
    HWND parent = Make();
    HWND edit = Make(parent, "edit", "before", 1);
    // Let the other user reach the socket, so that only the peer check stands in its way (the
    // run folder is made private again whenever it is made).
    for (auto p = win::CurrentMachine().RunFolder(); p != p.root_path(); p = p.parent_path())
        if (p.string().rfind("/tmp/", 0) == 0 || p == win::CurrentMachine().Folder()) chmod(p.c_str(), 0755);
    // A machine is private to its owner: the other user must be able to read which machine it is.
    chmod(win::CurrentMachine().SettingsFile().c_str(), 0644);
    const auto run = win::CurrentMachine().RunFolder();
    // Opening the socket and the handle files up to others leaves the peer check as the only
    // barrier.
    for (const auto& entry : std::filesystem::directory_iterator(run)) chmod(entry.path().c_str(), 0777);
    chmod((run / "windows").c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(run / "windows")) chmod(entry.path().c_str(), 0644);
    const int result = RunSender(std::to_string(edit), "after", 65534);
    // 98: exec refused, 127: libraries unreadable; the build folder is private to its owner.
    if (result == 98 || result == 127) {
        DestroyWindow(parent);
        GTEST_SKIP() << "the other user cannot run the sender from this build folder";
    }
    // The test expects code 3 for the refused peer, with the text left unchanged.
    EXPECT_EQ(result, 3);
    EXPECT_EQ(WindowText(edit), "before");
    DestroyWindow(parent);
}

}  // namespace
