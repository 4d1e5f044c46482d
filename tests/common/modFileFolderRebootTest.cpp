/*
 * Tests DestroyOnReboot, GetShortcutTarget and RegisterComServer. DestroyOnReboot writes NUL= or
 * DIRNUL= lines under [Rename] in WinInit.ini and hands back the short path; it runs on a Win98
 * TestMachine whose reporter records each report as "method|extra". DeleteAtReboot compares the NT
 * family's MoveFileEx route with this routine by applying the machine's pending operations. The
 * COM tests start the machine's regsvr32 as a separate process, so they poll the registry or a
 * marker file until the change shows.
 */
#include "common/modFileFolderReboot.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/ErrorTrap.h"
#include "os/com/ComBase.h"
#include "os/files/FileAttributes.h"
#include "os/files/Files.h"
#include "os/files/RebootOperations.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "tests/os/com_server/TestInterfaces.h"
#include "tests/support/InstalledEngine.h"
#include "tests/support/LinkBuilder.h"
#include "tests/support/TestMachine.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::TestMachine;


std::string ShortPath(const std::string& path) {
    // The buffer starts zeroed, so it reads as empty text if GetShortPathName writes nothing; 256
    // bytes bound the result.
    char buffer[256] = {};
    win::GetShortPathName(path.c_str(), buffer, sizeof buffer);
    return buffer;
}

class DestroyOnRebootTest : public ::testing::Test {
protected:
    void SetUp() override {
        vantrell::SetErrorReporter([this](const win::RuntimeError&, const std::string& method, const std::string& extra) {
            reported.push_back(method + "|" + extra);
        });
        m.WriteFile(kSpy, "spy");
    }
    void TearDown() override { vantrell::SetErrorReporter(nullptr); }

    static constexpr const char* kSpy = "C:\\Program Files\\Bad App\\spyware helper.exe";
    static constexpr const char* kIni = "C:\\WINDOWS\\WinInit.ini";
    // A Win98 machine, the family for which DeleteAtReboot below takes the WinInit.ini route.
    TestMachine m{win::OsKind::Win98};
    std::vector<std::string> reported;
};

TEST_F(DestroyOnRebootTest, CreatesWinInitWithTheRenameSectionAndGivesBackTheShortPath) {
    const std::string shortSpy = ShortPath(kSpy);
    // The short form is checked first so the expected text below is known to differ from the long
    // path.
    ASSERT_EQ(shortSpy.rfind("C:\\PROGRA~1\\", 0), 0u) << shortSpy;
    std::string path = kSpy;
    modFileFolder::DestroyOnReboot(path);
    EXPECT_EQ(path, shortSpy) << "the caller's variable holds the short path";
    // The long name goes before the line, for this machine's restart: the short one may name
    // another file by then.
    const std::string spyLines = ";LongName=" + std::string(kSpy) + "\r\nNUL=" + shortSpy + "\r\n";
    // Worked: no WinInit.ini existed, so it is created holding only [Rename] and the two lines,
    // each ending in CR LF.
    EXPECT_EQ(m.ReadFile(kIni), "[Rename]\r\n" + spyLines);

    std::string folder = "C:\\Program Files\\Bad App";
    // A folder gets DIRNUL= instead of NUL=, appended after the file's lines in the same section.
    modFileFolder::DestroyOnReboot(folder);
    const std::string folderLines = ";LongName=C:\\Program Files\\Bad App\r\nDIRNUL=" +
                                    ShortPath("C:\\Program Files\\Bad App") + "\r\n";
    EXPECT_EQ(m.ReadFile(kIni), "[Rename]\r\n" + spyLines + folderLines);

    // A name that is its own short name has it beside it too: the restart takes that name alone.
    m.WriteFile("C:\\SPY.EXE", "spy");
    std::string own = "C:\\SPY.EXE";
    modFileFolder::DestroyOnReboot(own);
    EXPECT_EQ(m.ReadFile(kIni),
              "[Rename]\r\n" + spyLines + folderLines + ";LongName=C:\\SPY.EXE\r\nNUL=C:\\SPY.EXE\r\n");
    EXPECT_TRUE(reported.empty());
}

TEST_F(DestroyOnRebootTest, PutsTheLineUnderRenameAndKeepsEverythingElse) {
    const std::string line = ";LongName=" + std::string(kSpy) + "\r\nNUL=" + ShortPath(kSpy) + "\r\n";
    struct Case {
        const char* before;
        std::string after;
    } const cases[] = {
        {"[Rename]\r\nNUL=C:\\OLD.EXE\r\n", "[Rename]\r\nNUL=C:\\OLD.EXE\r\n" + line},
        {"[Rename]\r\nNUL=C:\\OLD.EXE", "[Rename]\r\nNUL=C:\\OLD.EXE\r\n" + line},
        {"", "[Rename]\r\n" + line},
        {"[Settings]\r\nKeep=1\r\n", "[Settings]\r\nKeep=1\r\n[Rename]\r\n" + line},
        {"[Settings]\r\nKeep=1", "[Settings]\r\nKeep=1\r\n[Rename]\r\n" + line},
        {"[rename]\r\nNUL=C:\\OLD.EXE\r\n\r\n[Other]\r\nA=1\r\n",
         "[rename]\r\nNUL=C:\\OLD.EXE\r\n" + line + "\r\n[Other]\r\nA=1\r\n"},
        {"[Rename]\r\n[Other]\r\nA=1\r\n", "[Rename]\r\n" + line + "[Other]\r\nA=1\r\n"},
    };
    // The cases cover: a section with and without a final line break, no file at all, a file with
    // only another section, a lower-case [rename] followed by a blank line and another section,
    // and an empty [Rename] right before another section. The new lines go after the section's
    // last entry and before any blank line or next section. A missing final CR LF is added first,
    // and a missing section is appended at the end.
    for (const auto& c : cases) {
        m.WriteFile(kIni, c.before);
        std::string path = kSpy;
        modFileFolder::DestroyOnReboot(path);
        EXPECT_EQ(m.ReadFile(kIni), c.after) << c.before;
    }
    std::string big(100000, ';');
    big += "\r\n[Rename]\r\n";
    m.WriteFile(kIni, big);
    std::string path = kSpy;
    modFileFolder::DestroyOnReboot(path);
    // 100000 bytes of ';' push [Rename] far into the file, so a read cut at a fixed size would
    // miss the section.
    EXPECT_EQ(m.ReadFile(kIni), big + line) << "a file beyond 32 KB is read whole";
    EXPECT_TRUE(reported.empty());
}

TEST_F(DestroyOnRebootTest, FailuresAreLoggedAndLeaveWinInitAsItWas) {
    std::string missing = "C:\\Program Files\\Bad App\\gone.exe";
    modFileFolder::DestroyOnReboot(missing);
    // A missing file empties the caller's variable and creates no WinInit.ini.
    EXPECT_EQ(missing, "");
    EXPECT_FALSE(fs::exists(m.Host(kIni)));

    m.WriteFile(kIni, "[Rename]\r\nNUL=C:\\OLD.EXE\r\n");
    ASSERT_TRUE(win::SetFileAttributes(kIni, win::FILE_ATTRIBUTE_READONLY));
    std::string path = kSpy;
    modFileFolder::DestroyOnReboot(path);
    // A read-only WinInit.ini stays byte for byte as it was.
    EXPECT_EQ(m.ReadFile(kIni), "[Rename]\r\nNUL=C:\\OLD.EXE\r\n");

    ASSERT_TRUE(win::SetFileAttributes(kIni, win::FILE_ATTRIBUTE_NORMAL));
    fs::permissions(m.Host("C:\\WINDOWS"), fs::perms::owner_write, fs::perm_options::remove);
    if (::access(m.Host("C:\\WINDOWS").c_str(), W_OK) != 0) {  // root writes anyway
        path = kSpy;
        modFileFolder::DestroyOnReboot(path);
        EXPECT_EQ(m.ReadFile(kIni), "[Rename]\r\nNUL=C:\\OLD.EXE\r\n") << "an unwritable folder keeps the old file";
    }
    fs::permissions(m.Host("C:\\WINDOWS"), fs::perms::owner_write, fs::perm_options::add);
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(m.Host("C:\\WINDOWS")))
        leftovers += entry.path().filename().string().find("WinInit") != std::string::npos ? 1 : 0;
    // Only WinInit.ini itself matches, so a failed write leaves no partly written copy in the
    // folder.
    EXPECT_EQ(leftovers, 1u) << "no temporary file is left behind";

    ASSERT_GE(reported.size(), 2u) << "the missing file and the read-only WinInit.ini";
    // Each report names DestroyOnReboot with empty extra text.
    for (const auto& r : reported) EXPECT_EQ(r, "DestroyOnReboot|");
}

// What the removal does with a file it could not delete: MoveFileEx on the NT family, this routine
// elsewhere; either way the machine's next start deletes it.
TEST(DeleteAtReboot, TheNextStartDeletesTheFileOnEitherFamily) {
    for (const auto os : {win::OsKind::Xp, win::OsKind::Win2000, win::OsKind::Win98, win::OsKind::Me}) {
        TestMachine m(os);
        const std::string spy = "C:\\Program Files\\Bad App\\spyware helper.exe";
        m.WriteFile(spy, "spy");
        // CurrentMachine follows the TestMachine just built, so the NT kinds take MoveFileEx and
        // Win98 and Me take DestroyOnReboot.
        if (win::CurrentMachine().IsNt()) {
            ASSERT_TRUE(win::MoveFileEx(spy.c_str(), nullptr, win::MOVEFILE_DELAY_UNTIL_REBOOT));
        } else {
            std::string path = spy;
            modFileFolder::DestroyOnReboot(path);
        }
        // Neither route deletes at once; the file stays until the pending operations are applied.
        EXPECT_TRUE(fs::exists(m.Host(spy)));
        win::ApplyPendingRebootOperations(win::CurrentMachine());
        EXPECT_FALSE(fs::exists(m.Host(spy))) << win::OsKindName(os);
    }
}

TEST(ShortcutTarget, ReadsTheTargetAndLeavesTheShortcutAlone) {
    TestMachine m;
    vantrell::test::LinkSpec shortcut;
    shortcut.localBasePath = "C:\\Program Files\\Bad App\\spyware helper.exe";
    const std::string link = vantrell::test::BuildLink(shortcut);
    m.WriteFile("C:\\Documents and Settings\\User\\Desktop\\Helper.lnk", link);
    EXPECT_EQ(modFileFolder::GetShortcutTarget("C:\\Documents and Settings\\User\\Desktop\\Helper.lnk"),
              "C:\\Program Files\\Bad App\\spyware helper.exe");
    // The .lnk file is only read: its bytes are the same afterwards.
    EXPECT_EQ(m.ReadFile("C:\\Documents and Settings\\User\\Desktop\\Helper.lnk"), link);

    m.WriteFile("C:\\broken.lnk", "not a link at all");
    EXPECT_EQ(modFileFolder::GetShortcutTarget("C:\\broken.lnk"), "");
    // A file that is not a link gives empty text, but a path that does not exist raises
    // RuntimeError.
    EXPECT_THROW(modFileFolder::GetShortcutTarget("C:\\notes.txt"), win::RuntimeError);
}

class RegisterComServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m.Host(kServer).parent_path());
        // The built test server is copied under a name with spaces and quotes. Its markers folder
        // is passed through VANTRELL_TEST_MARKERS, where files such as loaded and unregistered
        // appear.
        fs::copy_file(VANTRELL_COM_TEST_SERVER, m.Host(kServer));
        markers = m.Folder() / "markers";
        fs::create_directories(markers);
        setenv("VANTRELL_TEST_MARKERS", markers.c_str(), 1);
        vantrell::test::InstallRegsvr32(m);
    }
    void TearDown() override { unsetenv("VANTRELL_TEST_MARKERS"); }

    static bool Registered() {
        win::HKEY key = nullptr;
        // Registration is judged by the InprocServer32 key under the test object's CLSID in
        // HKEY_CLASSES_ROOT.
        const std::string sub = "CLSID\\" + win::GuidText(comtest::kClsidTestObject) + "\\InprocServer32";
        if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, sub.c_str(), 0, win::KEY_READ, &key) != 0) return false;
        win::RegCloseKey(key);
        return true;
    }
    // The tool runs on its own; give it generous time.
    static bool Becomes(bool wanted) {
        // Up to 600 checks 100 ms apart, about 60 seconds, before giving up.
        for (int i = 0; i < 600; ++i) {
            if (Registered() == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The quotes and spaces check that the path reaches regsvr32 as one argument.
    static constexpr const char* kServer = "C:\\Program Files\\Test Kit\\Test \"Server\".dll";
    TestMachine m;
    fs::path markers;
};

TEST_F(RegisterComServerTest, RegistersAndUnregistersWithoutLoadingTheModuleAgain) {
    ASSERT_FALSE(Registered());
    modFileFolder::RegisterComServer(0, kServer, true);
    ASSERT_TRUE(Becomes(true)) << "regsvr32 registered the server";
    // The loaded marker shows that registering did load the module.
    EXPECT_TRUE(fs::exists(markers / "loaded"));

    fs::remove(markers / "loaded");
    // A module being removed may be hostile: unregistering must not run it.
    // A new file under the name: the registering tool may still have the old one mapped.
    m.WriteFile("C:\\Program Files\\Test Kit\\garbage.tmp", "garbage, not a library");
    fs::rename(m.Host("C:\\Program Files\\Test Kit\\garbage.tmp"), m.Host(kServer));
    modFileFolder::RegisterComServer(0, kServer, false);
    ASSERT_TRUE(Becomes(false)) << "regsvr32 /u removed the registration";
    EXPECT_FALSE(fs::exists(markers / "loaded"));
    // Neither marker appears: the garbage file was not loaded and its unregister code never ran,
    // yet the registration is gone.
    EXPECT_FALSE(fs::exists(markers / "unregistered"));
}

TEST_F(RegisterComServerTest, StartsTheMachinesRegsvr32WithItsArgumentsWhole) {
    // A stand-in for the machine's tool that writes down the arguments it was given, one a line.
    const fs::path seen = markers / "arguments";
    // The script writes to a .tmp file and moves it into place, so the arguments file appears
    // whole and the poll below never reads it half written.
    m.WriteFile(vantrell::test::kRegsvr32Path,
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + seen.string() + ".tmp'\n"
                "mv '" + seen.string() + ".tmp' '" + seen.string() + "'\n");
    fs::permissions(m.Host(vantrell::test::kRegsvr32Path), fs::perms::owner_all);
    struct Case {
        bool registering;
        std::string expected;
    };
    // Worked: registering expects /s, --machine, the machine folder and the server path as
    // written; unregistering adds /u after /s.
    const std::string rest = "--machine\n" + m.Folder().string() + "\n" + kServer + "\n";
    for (const Case& c : {Case{true, "/s\n" + rest}, Case{false, "/s\n/u\n" + rest}}) {
        fs::remove(seen);
        modFileFolder::RegisterComServer(0, kServer, c.registering);
        for (int i = 0; i < 600 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(seen)) << "the machine's regsvr32 was started";
        std::ifstream in(seen);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.expected);
    }
}

TEST_F(RegisterComServerTest, AMissingToolRaisesToTheCaller) {
    // Neither a missing tool nor a folder in its place is started; the built one is never used.
    for (const bool folderInPlace : {false, true}) {
        fs::remove(m.Host(vantrell::test::kRegsvr32Path));
        if (folderInPlace) fs::create_directory(m.Host(vantrell::test::kRegsvr32Path));
        try {
            modFileFolder::RegisterComServer(0, kServer, true);
            ADD_FAILURE() << "no regsvr32 to start";
        } catch (const win::RuntimeError& e) {
            EXPECT_EQ(e.Number, win::vbErrFileNotFound);
        }
    }
    // A short wait gives any tool that was wrongly started time to register before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Registered());
}

}  // namespace
