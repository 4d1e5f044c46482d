// Servers registered in a machine with the built regsvr32 (a real child process) and classes
// created from them by ProgID.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComEvents.h"
#include "os/com/ComRegistration.h"
#include "os/registry/Registry.h"
#include "os/types/WinError.h"
#include "tests/os/com_server/TestInterfaces.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace win;
using vantrell::test::BuiltProgram;
using vantrell::test::TestMachine;
namespace fs = std::filesystem;

// The server's path inside the test machine; m.Host maps it to the host file that the built
// library is copied to.
constexpr const char* kServerPath = "C:\\Program Files\\Test Kit\\TestServer.dll";

// status is the child's exit code, or -1 when the pipe could not be made or the child did not exit
// normally.
struct ChildRun {
    int status = -1;
    std::string out;
};

// Runs a program and collects its standard output and error.
ChildRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard output and standard error share one pipe, so out holds both in the order they
        // were written.
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // putenv runs only in the forked child; the strings stay valid because fork gave the child
        // its own copy of env.
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv uses argv[0] as the path, with no PATH search; if the exec fails, the child exits
        // with 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write end so that read sees end of file once the child's copies close.
    close(pipeFds[1]);
    ChildRun run;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads a value under HKEY_CLASSES_ROOT\subKey, where the empty value name means the key's default
// value; gives nullopt when the key or value is missing, and takes the data from a zeroed 512-byte
// buffer as a C string.
std::optional<std::string> ReadDefault(const std::string& subKey, const char* value = "") {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != 0) return std::nullopt;
    char data[512] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG rc = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    if (rc != 0) return std::nullopt;
    return std::string(data);
}

bool KeyExists(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey.c_str(), 0, KEY_READ, &key) != 0) return false;
    RegCloseKey(key);
    return true;
}

class ComServerTest : public ::testing::Test {
protected:
    // Each test gets a fresh machine with the built server copied to kServerPath, an empty markers
    // folder whose path reaches regsvr32 through VANTRELL_TEST_MARKERS, and an apartment on this
    // thread.
    void SetUp() override {
        fs::create_directories(m.Host(kServerPath).parent_path());
        fs::copy_file(VANTRELL_COM_TEST_SERVER, m.Host(kServerPath));
        markers = m.Folder() / "markers";
        fs::create_directories(markers);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    ChildRun Regsvr32(std::vector<std::string> args) {
        // regsvr32 is told to use this test's machine folder, and the caller's arguments follow.
        args.insert(args.begin(), {BuiltProgram("regsvr32").string(), "--machine", m.Folder().string()});
        return RunProgram(args, {"VANTRELL_TEST_MARKERS=" + markers.string()});
    }

    TestMachine m;
    fs::path markers;
};

TEST_F(ComServerTest, RegisteredServerMakesItsClassByProgId) {
    // Without /s, regsvr32 prints a success line that names the library path.
    const ChildRun run = Regsvr32({kServerPath});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("DllRegisterServer in C:\\Program Files\\Test Kit\\TestServer.dll succeeded"),
              std::string::npos)
        << run.out;

    const std::string clsidKey = "CLSID\\" + GuidText(comtest::kClsidTestObject);
    EXPECT_EQ(ReadDefault(clsidKey + "\\InprocServer32"), kServerPath);
    // The class is registered with the Apartment threading model.
    EXPECT_EQ(ReadDefault(clsidKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadDefault(clsidKey + "\\ProgID"), comtest::kProgIdTestObject);
    EXPECT_EQ(ReadDefault(std::string(comtest::kProgIdTestObject) + "\\CLSID"), GuidText(comtest::kClsidTestObject));
    // HKEY_CLASSES_ROOT is the machine's classes key.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\" + clsidKey + "\\InprocServer32"));
    // A class that clients cannot create is not registered.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(comtest::kClsidHiddenObject)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "VantrellTest.Hidden"));

    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(comtest::kProgIdTestObject, &clsid), S_OK);
    EXPECT_EQ(clsid, comtest::kClsidTestObject);
    std::string progId;
    ASSERT_EQ(ProgIDFromCLSID(clsid, progId), S_OK);
    EXPECT_EQ(progId, comtest::kProgIdTestObject);

    ComPtr<comtest::ITestObject> object;
    // The class is created in process from the library named under InprocServer32.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, comtest::ITestObject::kIid, object.Out()), S_OK);
    LONG sum = 0;
    ASSERT_EQ(object->Add(2, 40, &sum), S_OK);
    EXPECT_EQ(sum, 42);

    // A second object comes from the same loaded library: its count sees both.
    ComPtr<comtest::ITestObject> other;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, comtest::ITestObject::kIid, other.Out()), S_OK);
    LONG live = 0;
    other->LiveObjects(&live);
    // Both objects are counted, so the second one came from the same loaded library.
    EXPECT_EQ(live, 2);
    // Reset releases other, and the count drops to 1.
    other.Reset();
    object->LiveObjects(&live);
    EXPECT_EQ(live, 1);

    // The server's error reaches the caller as the same run-time error.
    const HRESULT hr = object->Fail(53, "File not found: C:\\x.txt");
    // Number 53 comes back as 0x800A0035, with Source "TestObject" set by the server.
    EXPECT_EQ(hr, static_cast<HRESULT>(0x800A0035));
    try {
        CheckHResult(hr);
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number, 53);
        EXPECT_EQ(e.Source, "TestObject");
        EXPECT_EQ(e.Description, "File not found: C:\\x.txt");
    }

    // Aggregation is not offered.
    ComPtr<IUnknown> aggregated;
    // Passing object as the outer unknown asks for aggregation, which the class refuses.
    EXPECT_EQ(CoCreateInstance(clsid, object.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, aggregated.Out()),
              CLASS_E_NOAGGREGATION);
}

// Records each value Fired delivers, in the order it arrives.
class EventLog final : public ComObject<comtest::ITestEvents> {
public:
    HRESULT Fired(LONG value) override {
        values.push_back(value);
        return S_OK;
    }
    std::vector<LONG> values;
};

TEST_F(ComServerTest, EventsReachAdvisedSinksUntilUnadvised) {
    ASSERT_EQ(Regsvr32({"/s", kServerPath}).status, 0);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(comtest::kProgIdTestObject, &clsid), S_OK);
    ComPtr<comtest::ITestObject> object;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, comtest::ITestObject::kIid, object.Out()), S_OK);

    auto first = MakeComObject<EventLog>();
    auto second = MakeComObject<EventLog>();
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(AdviseSink(object.Get(), comtest::ITestEvents::kIid, first.Get(), &c1), S_OK);
    ASSERT_EQ(AdviseSink(object.Get(), comtest::ITestEvents::kIid, second.Get(), &c2), S_OK);
    object->Fire(1);
    // After first is unadvised, Fire(2) reaches only second.
    ASSERT_EQ(UnadviseSink(object.Get(), comtest::ITestEvents::kIid, c1), S_OK);
    object->Fire(2);
    EXPECT_EQ(first->values, (std::vector<LONG>{1}));
    EXPECT_EQ(second->values, (std::vector<LONG>{1, 2}));
}

TEST_F(ComServerTest, CreationFailsCleanlyForWhatIsNotThere) {
    // A CLSID that nothing registers.
    const CLSID unknown = MakeGuid("{0BADC0DE-0000-4000-8000-000000000001}");
    // Preset to a nonzero value so the check below proves that a failed creation clears it.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    CLSID clsid;
    // An unknown ProgID gives CO_E_CLASSSTRING, while an unknown CLSID gives REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CLSIDFromProgID("Nobody.Home", &clsid), CO_E_CLASSSTRING);
    std::string progId;
    EXPECT_EQ(ProgIDFromCLSID(unknown, progId), REGDB_E_CLASSNOTREG);

    // Registered, but the library is gone, or is not a library at all.
    const struct {
        const char* guid;
        const char* path;
        HRESULT expected;
    } broken[] = {
        {"{0BADC0DE-0000-4000-8000-000000000002}", "C:\\Gone\\Missing.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"{0BADC0DE-0000-4000-8000-000000000003}", "C:\\Junk\\Text.dll", HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)},
        {"{0BADC0DE-0000-4000-8000-000000000004}", "D:\\Elsewhere\\Lib.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        // A library outside the machine, reached through a link on the way or in the file's place.
        {"{0BADC0DE-0000-4000-8000-000000000005}", "C:\\Away\\Outside.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"{0BADC0DE-0000-4000-8000-000000000006}", "C:\\Junk\\Outside.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
    };
    // Text.dll holds plain text; outside holds a real copy of the server outside the machine
    // folder, reached by a directory link at C:\Away and a file link at C:\Junk\Outside.dll.
    m.WriteFile("C:\\Junk\\Text.dll", "this is not a library");
    const fs::path outside = m.Folder() / "outside";
    fs::create_directories(outside);
    fs::copy_file(VANTRELL_COM_TEST_SERVER, outside / "Outside.dll");
    fs::create_directory_symlink(outside, m.Folder() / "drive_c" / "Away");
    fs::create_symlink(outside / "Outside.dll", m.Host("C:\\Junk") / "Outside.dll");
    for (const auto& b : broken) {
        const CLSID c = *ParseGuid(b.guid);
        // Each class is registered by hand with an empty ProgID, pointing at one of the broken
        // paths.
        ASSERT_EQ(RegisterClassServer({c, "Broken", "", b.path}), S_OK);
        EXPECT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), b.expected) << b.path;
    }

    // Without an apartment nothing is created.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);
}

TEST_F(ComServerTest, UnregisterRemovesTheServersClassesWithoutRunningIt) {
    ASSERT_EQ(Regsvr32({"/s", kServerPath}).status, 0);
    // Another server's class stays.
    const CLSID otherClass = MakeGuid("{0BADC0DE-0000-4000-8000-0000000000AA}");
    ASSERT_EQ(RegisterClassServer({otherClass, "Other", "Other.Thing", "C:\\Other\\Other.dll"}), S_OK);
    // The markers are cleared after registering, so the checks below see only what unregistering
    // did.
    fs::remove_all(markers);
    fs::create_directories(markers);

    // Named in another case and through its short name: still the same file.
    const ChildRun run = Regsvr32({"/u", "c:\\progra~1\\TEST KIT\\testserver.dll"});
    ASSERT_EQ(run.status, 0) << run.out;
    // Exactly one class is removed; the other server's class and its ProgID stay.
    EXPECT_NE(run.out.find("Removed the registration of 1 class"), std::string::npos) << run.out;
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(comtest::kClsidTestObject)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, comtest::kProgIdTestObject));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(otherClass) + "\\InprocServer32"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "Other.Thing\\CLSID"));
    // Neither the library's initialisers nor its DllUnregisterServer ran.
    EXPECT_FALSE(fs::exists(markers / "loaded"));
    EXPECT_FALSE(fs::exists(markers / "unregistered"));

    // A "server" that is no library at all, registered by hand, goes the same way; registering
    // it fails without harm.
    m.WriteFile("C:\\Evil\\evil.dll", "#!/bin/sh\ntouch /tmp/never\n");
    const CLSID evil = MakeGuid("{0BADC0DE-0000-4000-8000-0000000000EE}");
    ASSERT_EQ(RegisterClassServer({evil, "Evil", "Evil.Thing", "C:\\Evil\\evil.dll"}), S_OK);
    // Registering the script fails with a nonzero status.
    EXPECT_NE(Regsvr32({"/s", "C:\\Evil\\evil.dll"}).status, 0);
    // Given by its host path this time, with /s, unregistering still succeeds and prints nothing.
    const ChildRun evilRun = Regsvr32({"/s", "/u", m.Host("C:\\Evil\\evil.dll").string()});
    EXPECT_EQ(evilRun.status, 0) << evilRun.out;
    EXPECT_EQ(evilRun.out, "");
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(evil)));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Evil.Thing"));
}

// A server's file beside the user's whose name differs from it only in case: unregistering the
// one leaves the classes of the other, and a class named in another case of a file with no twin
// still goes with its server.
TEST_F(ComServerTest, UnregisteringAServerLeavesTheClassesOfItsTwin) {
    // KeyNote.dll and keynote.dll differ only in case, and Single.dll has no twin.
    const fs::path apps = m.Folder() / "drive_c" / "Apps";
    fs::create_directories(apps);
    for (const char* name : {"KeyNote.dll", "keynote.dll", "Single.dll"}) std::ofstream(apps / name) << name;
    const CLSID threat = MakeGuid("{0BADC0DE-0000-4000-8000-0000000000B1}");
    const CLSID users = MakeGuid("{0BADC0DE-0000-4000-8000-0000000000B2}");
    const CLSID otherCase = MakeGuid("{0BADC0DE-0000-4000-8000-0000000000B3}");
    ASSERT_EQ(RegisterClassServer({threat, "Threat", "", "C:\\Apps\\KeyNote.dll"}), S_OK);
    ASSERT_EQ(RegisterClassServer({users, "Users", "", "C:\\Apps\\keynote.dll"}), S_OK);
    // Registered under a path that differs from Single.dll only in case.
    ASSERT_EQ(RegisterClassServer({otherCase, "Single", "", "c:\\APPS\\single.DLL"}), S_OK);
    int removed = 0;
    // removed counts the classes removed: only threat goes, and users stays.
    EXPECT_EQ(UnregisterServerFile("C:\\Apps\\KeyNote.dll", &removed), S_OK);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(threat)));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(users) + "\\InprocServer32"));
    // With no twin on disk, the path registered in another case still matches Single.dll.
    EXPECT_EQ(UnregisterServerFile("C:\\Apps\\Single.dll", &removed), S_OK);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + GuidText(otherCase)));
}

TEST_F(ComServerTest, Regsvr32RefusesWhatIsNotAFileOfTheMachine) {
    const struct {
        // No arguments, an unknown switch, a file absent from the machine, a host path and a drive
        // the machine lacks; each must exit nonzero.
        std::vector<std::string> args;
    } cases[] = {
        {{}},
        {{"/x", kServerPath}},
        {{"C:\\Nowhere\\none.dll"}},
        {{"/tmp"}},
        {{"E:\\lib.dll"}},
    };
    for (const auto& c : cases) {
        const ChildRun run = Regsvr32(c.args);
        EXPECT_NE(run.status, 0) << run.out;
    }
    // None of the refused runs loaded the library.
    EXPECT_FALSE(fs::exists(markers / "loaded"));
}

}  // namespace
