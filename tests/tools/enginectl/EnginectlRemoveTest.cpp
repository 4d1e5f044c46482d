// enginectl's removal verbs against the Engine installed and registered in a test machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/enginectl/EnginectlFixture.h"

namespace {

namespace fs = std::filesystem;
using vantrell::test::EnginectlFixture;
using vantrell::test::ProgramRun;

class EnginectlRemoveTest : public EnginectlFixture {};

TEST_F(EnginectlRemoveTest, FilesAndFolders) {
    m.WriteFile("C:\\Bad\\Sub\\a.exe", "a");
    m.WriteFile("C:\\Bad\\b.txt", "b");
    m.WriteFile("C:\\shred.txt", std::string(1000, 'x'));

    ProgramRun run = Enginectl({"remove-folder", "C:\\Bad", "--shred"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "path\tC:\\Bad\\\nremove-folder\tTrue\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\Bad")));
    run = Enginectl({"remove-file", "C:\\shred.txt"});
    EXPECT_EQ(run.out, "remove-file\tTrue\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\shred.txt")));
    // Refused: still there, and the call reads as a failure.
    run = Enginectl({"remove-folder", "C:\\WINDOWS"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "path\tC:\\WINDOWS\\\nremove-folder\tFalse\n");
    EXPECT_TRUE(fs::exists(m.Host("C:\\WINDOWS\\system32")));
    // So are the product's own folder and files.
    EXPECT_EQ(Enginectl({"remove-file", "C:\\Program Files\\Vantrell\\Engine.dll"}).code, 1);
    EXPECT_EQ(Enginectl({"remove-folder", "C:\\Program Files\\Vantrell"}).code, 1);
    EXPECT_TRUE(fs::exists(m.Host("C:\\Program Files\\Vantrell\\Engine.dll")));
    // So is a system file the product itself starts.
    run = Enginectl({"remove-file", "C:\\WINDOWS\\system32\\regsvr32.exe"});
    EXPECT_EQ(run.out, "remove-file\tFalse\n");
    EXPECT_TRUE(fs::exists(m.Host("C:\\WINDOWS\\system32\\regsvr32.exe")));
    EXPECT_EQ(Enginectl({"remove-file"}).code, 2);
    EXPECT_EQ(Enginectl({"remove-key", "a", "b"}).code, 2);
}

// A system file named by its short name, or through its folder's, stays as under its long name;
// a threat's file goes under its short name.
TEST_F(EnginectlRemoveTest, ASystemFileStaysUnderItsShortName) {
    ASSERT_TRUE(fs::exists(m.Host("C:\\WINDOWS\\system32\\regsvr32.exe")));
    m.WriteFile("C:\\WINDOWS\\system32\\badmodule.exe", "bad");
    for (const char* name : {"C:\\WINDOWS\\system32\\REGSVR~1.EXE", "C:\\WINDOWS\\SYSTEM~1\\REGSVR~1.EXE",
                             "c:\\windows\\system~1\\regsvr~1.exe"}) {
        const ProgramRun run = Enginectl({"remove-file", name});
        EXPECT_EQ(run.out, "remove-file\tFalse\n") << name;
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_TRUE(fs::exists(m.Host("C:\\WINDOWS\\system32\\regsvr32.exe"))) << name;
    }
    const ProgramRun run = Enginectl({"remove-file", "C:\\WINDOWS\\SYSTEM~1\\BADMOD~1.EXE"});
    EXPECT_EQ(run.out, "remove-file\tTrue\n");
    EXPECT_FALSE(fs::exists(m.Host("C:\\WINDOWS\\system32\\badmodule.exe")));
}

// A removal by short name takes the file the name named when it began and leaves nothing for the
// restart, which keeps the file the same short name names next: the user's beside the threat's.
// A missing file goes as well under a name that merely holds a "~" as under any other.
class EnginectlShortNameTest : public EnginectlFixture {
protected:
    using EnginectlFixture::EnginectlFixture;
    void OnlyTheFileTheNameNamedGoes() {
        m.WriteFile("C:\\Apps\\keynote alpha.exe", "threat");
        m.WriteFile("C:\\Apps\\keynote beta.exe", "user's");
        const ProgramRun removed = Enginectl({"remove-file", "C:\\Apps\\KEYNOT~1.EXE"});
        EXPECT_EQ(removed.out, "remove-file\tTrue\n");
        EXPECT_EQ(removed.code, 0);
        EXPECT_FALSE(fs::exists(m.Host("C:\\Apps\\keynote alpha.exe")));
        EXPECT_EQ(Reboot().out, "nothing pending\n");
        EXPECT_EQ(m.ReadFile("C:\\Apps\\keynote beta.exe"), "user's");
        for (const char* gone : {"C:\\Apps\\~DF1234.tmp", "C:\\Apps\\DF1234.tmp"})
            EXPECT_EQ(Enginectl({"remove-file", gone}).out, "remove-file\tTrue\n") << gone;
    }
};

class EnginectlShortName9xTest : public EnginectlShortNameTest {
protected:
    EnginectlShortName9xTest() : EnginectlShortNameTest(win::MachineOptions{win::OsKind::Win98, "User"}) {}
};

TEST_F(EnginectlShortNameTest, OnlyTheFileTheNameNamedGoes) { OnlyTheFileTheNameNamedGoes(); }

TEST_F(EnginectlShortName9xTest, OnlyTheFileTheNameNamedGoes) { OnlyTheFileTheNameNamedGoes(); }

// The threat "KeyNote.exe" beside the user's "keynote.exe": the removal takes the threat, says so,
// and leaves nothing for the restart, which keeps the user's file.
class EnginectlTwinTest : public EnginectlFixture {
protected:
    using EnginectlFixture::EnginectlFixture;
    void OnlyTheThreatGoes() {
        m.WriteFile("C:\\Apps\\keynote.exe", "user's");
        const fs::path apps = m.Host("C:\\Apps");
        {
            std::ofstream(apps / "KeyNote.exe", std::ios::binary) << "threat";
        }
        const ProgramRun removed = Enginectl({"remove-file", "C:\\Apps\\KeyNote.exe"});
        EXPECT_EQ(removed.out, "remove-file\tTrue\n");
        EXPECT_FALSE(fs::exists(apps / "KeyNote.exe"));
        EXPECT_EQ(Reboot().out, "nothing pending\n");
        EXPECT_EQ(m.ReadFile("C:\\Apps\\keynote.exe"), "user's");
    }
};

class EnginectlTwin9xTest : public EnginectlTwinTest {
protected:
    EnginectlTwin9xTest() : EnginectlTwinTest(win::MachineOptions{win::OsKind::Win98, "User"}) {}
};

TEST_F(EnginectlTwinTest, OnlyTheThreatGoes) { OnlyTheThreatGoes(); }

TEST_F(EnginectlTwin9xTest, OnlyTheThreatGoes) { OnlyTheThreatGoes(); }

TEST_F(EnginectlRemoveTest, KeysAndValues) {
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad\\Sub", "/v", "x", "/d", "1", "/f"}).code, 0);
    ASSERT_EQ(Reg({"add", "HKCU\\Software\\Bad", "/v", "ProgramRun", "/d", "evil", "/f"}).code, 0);

    ProgramRun run = Enginectl({"remove-value", "HKEY_CURRENT_USER\\Software\\Bad", "ProgramRun"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "remove-value\tFalse\n");
    EXPECT_NE(Reg({"query", "HKCU\\Software\\Bad", "/v", "ProgramRun"}).code, 0);
    // A short root selects nothing: the call fails.
    EXPECT_EQ(Enginectl({"remove-value", "HKCU\\Software\\Bad\\Sub", "x"}).code, 2);
    EXPECT_EQ(Reg({"query", "HKCU\\Software\\Bad\\Sub", "/v", "x"}).code, 0);

    // The classes key behind HKCR is refused like HKCR's own keys.
    run = Enginectl({"remove-key", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Reg({"query", "HKCR\\CLSID"}).code, 0);

    // The engine answers False for every key: what is printed is whether the key went.
    run = Enginectl({"remove-key", "HKEY_CURRENT_USER\\Software\\Bad"});
    EXPECT_EQ(run.out, "remove-key\tTrue\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(Reg({"query", "HKCU\\Software\\Bad"}).code, 0);

    // A threat's own first-level key goes; the system's own stay.
    ASSERT_EQ(Reg({"add", "HKCR\\BadBar.Toolbar\\CLSID", "/ve", "/d", "x", "/f"}).code, 0);
    run = Enginectl({"remove-key", "HKEY_CLASSES_ROOT\\BadBar.Toolbar"});
    EXPECT_EQ(run.out, "remove-key\tTrue\n");
    EXPECT_NE(Reg({"query", "HKCR\\BadBar.Toolbar"}).code, 0);
    run = Enginectl({"remove-key", "HKEY_CLASSES_ROOT\\CLSID"});
    EXPECT_EQ(run.out, "remove-key\tFalse\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Reg({"query", "HKCR\\CLSID"}).code, 0);

    // The system's own deeper keys stay whole; a threat's value in one of them goes.
    const std::string runKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_EQ(Reg({"add", "HKLM\\" + runKey, "/v", "Bad", "/d", "evil", "/f"}).code, 0);
    EXPECT_EQ(Enginectl({"remove-key", "HKEY_LOCAL_MACHINE\\" + runKey}).out, "remove-key\tFalse\n");
    Enginectl({"remove-value", "HKEY_LOCAL_MACHINE\\" + runKey, "Bad"});
    EXPECT_NE(Reg({"query", "HKLM\\" + runKey, "/v", "Bad"}).code, 0);
    EXPECT_EQ(Reg({"query", "HKLM\\" + runKey}).code, 0);
}

}  // namespace
