/*
 * Tests how the shell layer launches things. ShellExecute and ShellExecuteEx either start a
 * machine program as a host process, with a split argument vector and a working folder, or pass
 * documents, folders and addresses to the DocumentOpener set with SetDocumentOpener. The fixture
 * puts a RecordingOpener in place for each test and restores the previous opener afterwards, so
 * requests can be checked and nothing opens on the host. Programs are shell scripts installed at
 * Windows paths and marked executable. Results follow the ShellExecute rule: a value above 32
 * means success, smaller values are error codes.
 */
#include "os/shell/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "os/processes/KernelObject.h"
#include "os/processes/Processes.h"
#include "os/types/WinError.h"
#include "tests/os/ChildProcess.h"

namespace {

using namespace win;
using vantrell::test::TestMachine;
using vantrell::test::WaitFor;
namespace fs = std::filesystem;

// ShellExecute returns its status inside an HINSTANCE. Going through uintptr_t turns the pointer
// back into the integer code, which can then be compared with 32 and with the SE_ERR_ values.
UINT Result(HINSTANCE value) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(value)); }

// A machine program that writes its arguments, one a line, and its working folder to a file.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/out.txt\"\n"
    "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.tmp\"\n"
    "pwd >> \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n"
    "exit 3\n";

// The owner execute bit is added on the host copy, because that bit is what lets the host start
// the script as a process.
void InstallProgram(const TestMachine& m, std::string_view windowsPath, std::string_view content) {
    m.WriteFile(windowsPath, content);
    fs::permissions(m.Host(windowsPath), fs::perms::owner_exec, fs::perm_options::add);
}

class ShellTest : public ::testing::Test {
protected:
    // SetDocumentOpener returns the opener it replaced. TearDown hands that opener back so that
    // later tests see the original one.
    void SetUp() override { previous_ = SetDocumentOpener(opener_); }
    void TearDown() override { SetDocumentOpener(previous_); }

    // Runs a program with ShellExecuteEx and waits for it.
    DWORD RunAndWait(const char* file, const char* parameters, const char* directory) {
        SHELLEXECUTEINFO info;
        // This flag asks for the process handle in hProcess, so the helper can wait on it and read
        // the exit code. The helper must then close the handle itself.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = file;
        info.lpParameters = parameters;
        info.lpDirectory = directory;
        EXPECT_TRUE(ShellExecuteEx(&info)) << file;
        EXPECT_GT(Result(info.hInstApp), 32u);
        // With no handle there is nothing to wait on. 0xFFFFFFFF is returned so that the caller's
        // exit-code check fails.
        if (info.hProcess == nullptr) return 0xFFFFFFFF;
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        CloseHandle(info.hProcess);
        return code;
    }

    TestMachine m;
    std::shared_ptr<RecordingOpener> opener_ = std::make_shared<RecordingOpener>();
    std::shared_ptr<DocumentOpener> previous_;
};

// Worked cases: in "a\"b c\"d e", a quoted span joins its neighbours into "ab cd". A backslash not
// followed by a quote stays literal, while two backslashes before a closing quote become one. \"
// gives a literal quote, and "" inside quotes gives one quote. Shell syntax is split only at
// blanks and stays plain words.
TEST(SplitParameters, FollowsTheWindowsCommandLineRules) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"  0  ", {"0"}},
        {"/s /u \"C:\\Program Files\\x.dll\"", {"/s", "/u", "C:\\Program Files\\x.dll"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\"", {""}},
        {"C:\\dir\\ \"C:\\dir\\\\\"", {"C:\\dir\\", "C:\\dir\\"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"$(rm -rf x) ; `y` | z", {"$(rm", "-rf", "x)", ";", "`y`", "|", "z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

TEST_F(ShellTest, RunsAMachineProgramWithAnArgumentVectorInTheGivenFolder) {
    InstallProgram(m, "C:\\Program Files\\Tool\\tool.exe", kRecorder);
    fs::create_directories(m.Host("C:\\Work Dir"));
    // The program path and the working folder are given in a different letter case from the
    // folders that were created. They still resolve, so lookup ignores case. The script's exit
    // code 3 comes back through the handle.
    const DWORD code = RunAndWait("c:\\program files\\TOOL\\tool.exe", "0 \"two words\" $(touch pwned) ;x",
                                  "C:\\work dir");
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(m.ReadFile("C:\\Program Files\\Tool\\out.txt"),
              "[0]\n[two words]\n[$(touch]\n[pwned)]\n[;x]\n" + m.Host("C:\\Work Dir").string() + "\n");
    // "$(touch pwned)" reached the script as two plain words, and no file was created, so nothing
    // ran it as a command.
    EXPECT_FALSE(fs::exists(m.Host("C:\\Work Dir\\pwned")));
    // A program is started directly, so the opener gets no request.
    EXPECT_TRUE(opener_->Requests().empty());
}

TEST_F(ShellTest, FallsBackToTheProgramsFolderAndFindsBareNamesInTheSystemFolder) {
    // The bare name "helper" is found as helper.exe in the system folder.
    InstallProgram(m, "C:\\WINDOWS\\system32\\helper.exe", kRecorder);
    // A working folder that names no folder of the machine ("0") runs the program in its own.
    EXPECT_EQ(RunAndWait("helper", "/s", "0"), 3u);
    EXPECT_EQ(m.ReadFile("C:\\WINDOWS\\system32\\out.txt"),
              "[/s]\n" + m.Host("C:\\WINDOWS\\system32").string() + "\n");
}

TEST_F(ShellTest, PlainShellExecuteStartsTheProgramAndReturnsAtOnce) {
    InstallProgram(m, "C:\\Program Files\\Tool\\tool.exe", kRecorder);
    // ShellExecute returns without waiting, so WaitFor polls until out.txt appears, which shows
    // the program really ran.
    const UINT result = Result(ShellExecute(0, "open", "C:\\Program Files\\Tool\\tool.exe", "x", "c:\\", SW_SHOWNORMAL));
    EXPECT_GT(result, 32u);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m.Host("C:\\Program Files\\Tool\\out.txt")); }));
}

TEST_F(ShellTest, MissingFilesAndUnrunnableProgramsFail) {
    m.WriteFile("C:\\Program Files\\Win\\setup.exe", "MZ\x90");  // a Windows program
    fs::create_directories(m.Host("C:\\Host"));
    fs::create_symlink("/bin/sh", m.Host("C:\\Host\\sh.exe"));
    fs::create_directory_symlink("/bin", m.Host("C:\\HostBin"));
    struct Case {
        const char* verb;
        const char* file;
        // Each code comes back both as the result and through GetLastError. A null verb behaves
        // like "open". Paths that lead through host symlinks are refused with access denied, and a
        // file: address has no association.
        UINT result;
    } cases[] = {
        {"open", "C:\\Program Files\\missing.exe", SE_ERR_FNF},
        {nullptr, "C:\\No Such Folder\\missing.exe", SE_ERR_PNF},
        {"open", "D:\\setup.exe", SE_ERR_PNF},
        {"open", "", SE_ERR_FNF},
        {"open", "C:\\Program Files\\Win\\setup.exe", ERROR_BAD_FORMAT},
        {"open", "C:\\Host\\sh.exe", SE_ERR_ACCESSDENIED},
        {"open", "C:\\HostBin\\sh", SE_ERR_ACCESSDENIED},
        {"open", "file:///bin/sh", SE_ERR_NOASSOC},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Result(ShellExecute(0, c.verb, c.file, nullptr, nullptr, SW_SHOWNORMAL)), c.result) << c.file;
        EXPECT_EQ(GetLastError(), c.result) << c.file;
    }
    // None of the failures reached the opener.
    EXPECT_TRUE(opener_->Requests().empty());
    SHELLEXECUTEINFO info;
    info.lpFile = "C:\\Program Files\\missing.exe";
    // ShellExecuteEx reports failure as FALSE and puts the code in hInstApp.
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(Result(info.hInstApp), SE_ERR_FNF);
}

TEST_F(ShellTest, DocumentsFoldersAndAddressesGoToTheOpener) {
    m.WriteFile("C:\\Program Files\\Vantrell\\Help.chm", "help");
    // A short name in a different letter case still finds the file. The opener receives the
    // on-disk spelling, plus the parameters and the show command unchanged.
    EXPECT_GT(Result(ShellExecute(0, "open", "C:\\PROGRA~1\\Vantrell\\help.chm", "0", "c:\\", SW_SHOWMAXIMIZED)), 32u);
    EXPECT_GT(Result(ShellExecute(0, nullptr, "C:\\Program Files", nullptr, nullptr, SW_SHOWNORMAL)), 32u);
    EXPECT_GT(Result(ShellExecute(0, "open", "http://example.com/a?b=c", nullptr, nullptr, SW_SHOWNORMAL)), 32u);

    const auto requests = opener_->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "C:\\Program Files\\Vantrell\\Help.chm");  // as on disk
    EXPECT_EQ(requests[0].hostPath, m.Host("C:\\Program Files\\Vantrell\\Help.chm"));
    EXPECT_FALSE(requests[0].isFolder);
    EXPECT_EQ(requests[0].parameters, "0");
    EXPECT_EQ(requests[0].show, SW_SHOWMAXIMIZED);
    // A folder opened with a null verb arrives flagged as a folder, with the verb "open".
    EXPECT_TRUE(requests[1].isFolder);
    EXPECT_EQ(requests[1].verb, "open");
    EXPECT_EQ(requests[2].target, "http://example.com/a?b=c");
    // An address has no machine file, so its host path stays empty.
    EXPECT_TRUE(requests[2].hostPath.empty());

    // The opener's own result becomes the call's result. TearDown restores previous_, so swapping
    // here does not disturb later tests.
    SetDocumentOpener(std::make_shared<RecordingOpener>(SE_ERR_NOASSOC));
    EXPECT_EQ(Result(ShellExecute(0, "open", "C:\\Program Files\\Vantrell\\Help.chm", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
}

// Sets PATH for one scope and writes the saved value back on destruction. A PATH that was unset
// comes back as an empty string.
class PathGuard {
public:
    explicit PathGuard(const std::string& value) {
        const char* old = std::getenv("PATH");
        saved_ = old == nullptr ? "" : old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST_F(ShellTest, TheHostOpenerIsXdgOpenGivenTheHostPath) {
    m.WriteFile("C:\\My Documents\\a b.txt", "text");
    OpenRequest request;
    request.target = "C:\\My Documents\\a b.txt";
    request.hostPath = m.Host(request.target);
    XdgOpener xdg;
    {
        const fs::path empty = m.Folder() / "empty-bin";
        fs::create_directories(empty);
        // With only an empty folder on PATH, no xdg-open is found, and Open answers
        // SE_ERR_NOASSOC.
        PathGuard path(empty.string());
        EXPECT_EQ(xdg.Open(request), SE_ERR_NOASSOC);
    }
    // A stand-in xdg-open that notes what it was given.
    const fs::path bin = m.Folder() / "bin";
    fs::create_directories(bin);
    const fs::path noted = m.Folder() / "noted.txt";
    {
        std::ofstream script(bin / "xdg-open");
        // The script writes to a .tmp file and then renames it, so WaitFor never sees a
        // half-written file. The text holds the argument count, then the first argument.
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << noted.string() << ".tmp'\nmv '" << noted.string()
               << ".tmp' '" << noted.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // /usr/bin and /bin stay on PATH so that the script can find mv.
    PathGuard path(bin.string() + ":/usr/bin:/bin");
    EXPECT_EQ(xdg.Open(request), 0u);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(noted); }));
    std::ifstream in(noted);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // xdg-open received exactly one argument, the host path, not the Windows name.
    EXPECT_EQ(text, "1|" + request.hostPath.string());
}

}  // namespace
