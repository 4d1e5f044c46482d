// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet as the link to the selected control set: one key
// under two names, for the calls, the reg command, files, change notification, and registries
// made before there was a link.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/processes/KernelObject.h"
#include "os/registry/RegFile.h"
#include "os/registry/Registry.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

using namespace win;
using vantrell::test::DeleteKeyTree;
using vantrell::test::ExportKey;
using vantrell::test::KeyThere;
using vantrell::test::MakeKeyBeyondLimits;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::TestMachine;
using vantrell::test::TypedValueText;
using vantrell::test::ValueThere;

namespace {

constexpr char kLink[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet";
constexpr char kSet1[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001";
constexpr char kSet2[] = "HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet002";
constexpr DWORD kGenerous = 20000;

vantrell::test::ProgramRun Reg(const TestMachine& m, const std::string& args) {
    return vantrell::test::RunBuiltCommand("reg", "--machine '" + m.Folder().string() + "' " + args, true);
}

std::string Sz(const std::string& text) { return std::string("1:") + text + '\0'; }

std::vector<std::string> SubKeys(const std::string& path) {
    HKEY root = nullptr;
    std::string sub;
    EXPECT_TRUE(SplitRegistryPath(path, root, sub));
    HKEY key = nullptr;
    std::vector<std::string> names;
    if (RegOpenKeyEx(root, sub.c_str(), 0, KEY_READ, &key) != 0) return names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

// What is written under one name reads under the other, whoever writes it.
TEST(RegistryLink, BothNamesReachOneKeyForTheCallsAndTheRegCommand) {
    TestMachine m;
    const std::string time = "\\Services\\W32Time\\Parameters";
    // The machine's own values are there under both names.
    EXPECT_EQ(TypedValueText(kLink + time, "Type"), Sz("NTP"));
    EXPECT_EQ(TypedValueText(kSet1 + time, "Type"), Sz("NTP"));

    const struct {
        const char* name;
        std::string writeKey;
        std::string readKey;
    } cases[] = {
        {"call through the link", kLink + time, kSet1 + time},
        {"call through the set", kSet1 + time, kLink + time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutText(c.writeKey, "Type", c.name);
        EXPECT_EQ(TypedValueText(c.readKey, "Type"), Sz(c.name));
    }
    ASSERT_EQ(Reg(m, "add 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Evil' /v ImagePath /d 'C:\\evil.exe' /f").code, 0);
    EXPECT_EQ(TypedValueText(std::string(kSet1) + "\\Services\\Evil", "ImagePath"), Sz("C:\\evil.exe"));
    EXPECT_NE(Reg(m, "query 'HKLM\\SYSTEM\\ControlSet001\\Services\\Evil'").out.find("C:\\evil.exe"), std::string::npos);
    ASSERT_EQ(Reg(m, "delete 'HKLM\\SYSTEM\\ControlSet001\\Services\\Evil' /f").code, 0);
    EXPECT_FALSE(KeyThere(std::string(kLink) + "\\Services\\Evil"));

    // The link is listed once beside what it stands for, and cannot itself be deleted.
    EXPECT_EQ(SubKeys("HKEY_LOCAL_MACHINE\\SYSTEM"),
              (std::vector<std::string>{"ControlSet001", "CurrentControlSet", "Select"}));
    EXPECT_EQ(SubKeys(kLink), SubKeys(kSet1));
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(KeyThere(kLink));

    // Another selected set moves the link.
    PutValue("HKEY_LOCAL_MACHINE\\SYSTEM\\Select", "Current", REG_DWORD, {2, 0, 0, 0});
    PutText(kLink + time, "Type", "second");
    EXPECT_EQ(TypedValueText(kSet2 + time, "Type"), Sz("second"));
    EXPECT_EQ(TypedValueText(kSet1 + time, "Type"), Sz(cases[1].name));
}

// An export writes the linked tree once, under the name it was asked for; an import through the
// link lands in the set.
TEST(RegistryLink, FilesWriteTheTreeOnceAndImportThroughTheLink) {
    TestMachine m;
    ASSERT_EQ(Reg(m, "export 'HKLM\\SYSTEM' '" + m.Host("C:\\system.reg").string() + "'").code, 0);
    const std::string text = m.ReadFile("C:\\system.reg");
    EXPECT_EQ(Count(text, "[HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\W32Time]"), 1u);
    EXPECT_EQ(Count(text, "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet"), 0u);

    ASSERT_EQ(Reg(m, "export 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\W32Time' '" +
                         m.Host("C:\\w32time.reg").string() + "'")
                  .code,
              0);
    EXPECT_EQ(Count(m.ReadFile("C:\\w32time.reg"), "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\W32Time]"), 1u);

    std::ofstream(m.Folder() / "in.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Imp]\r\n"
                                            "\"Start\"=dword:00000004\r\n";
    ASSERT_EQ(Reg(m, "import '" + (m.Folder() / "in.reg").string() + "'").code, 0);
    EXPECT_EQ(TypedValueText(std::string(kSet1) + "\\Services\\Imp", "Start"), std::string("4:\x04\0\0\0", 6));
    std::ofstream(m.Folder() / "drop.reg") << "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet]\r\n";
    EXPECT_EQ(Reg(m, "import '" + (m.Folder() / "drop.reg").string() + "'").code, 1);
    EXPECT_TRUE(KeyThere(std::string(kSet1) + "\\Services\\Imp"));
}

// A write through one name wakes a waiter on the other, also from another process.
TEST(RegistryLink, AWriteThroughOneNameWakesAWaiterOnTheOther) {
    TestMachine m;
    const struct {
        const char* watched;
        const char* written;
    } cases[] = {
        {"SYSTEM\\CurrentControlSet\\Services\\W32Time", "HKLM\\SYSTEM\\ControlSet001\\Services\\W32Time"},
        {"SYSTEM\\ControlSet001\\Services", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\W32Time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watched);
        HKEY watched = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.watched, 0, KEY_READ, &watched), 0);
        HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        ASSERT_EQ(RegNotifyChangeKeyValue(watched, TRUE, REG_NOTIFY_CHANGE_LAST_SET, event, TRUE), 0);
        ASSERT_EQ(Reg(m, std::string("add '") + c.written + "' /v Start /t REG_DWORD /d 4 /f").code, 0);
        EXPECT_EQ(WaitForSingleObject(event, kGenerous), WAIT_OBJECT_0);
        CloseHandle(event);
        RegCloseKey(watched);
    }
}

// A registry made before the link kept CurrentControlSet as a tree of its own (and no Select key).
// The next program to open it merges that tree into ControlSet001: nothing it held is lost, and
// where both held a value the one every reader saw wins.
TEST(RegistryLink, ASeparateTreeOfAnOlderRegistryIsMergedIntoTheSet) {
    TestMachine m;
    DeleteKeyTree("HKEY_LOCAL_MACHINE\\SYSTEM\\Select");
    const std::string time = "\\Services\\W32Time\\Parameters";
    PutText(kLink + time, "Type", "NoSync");
    PutText(kLink + std::string("\\Services\\Old"), "ImagePath", "C:\\old.exe");
    PutText(kSet1 + std::string("\\Services\\OnlyInSet"), "ImagePath", "C:\\set.exe");
    ASSERT_EQ(SetKeyReadOnlyForUser(kLink + std::string("\\Services\\Old"), true), 0);
    ASSERT_TRUE(KeyThere(kLink + std::string("\\Services\\Old")));
    ASSERT_FALSE(KeyThere(kSet1 + std::string("\\Services\\Old")));

    // Another program opens the registry.
    ASSERT_EQ(Reg(m, "query 'HKLM\\SYSTEM\\Select'").code, 0);

    EXPECT_EQ(TypedValueText("HKEY_LOCAL_MACHINE\\SYSTEM\\Select", "Current"), std::string("4:\x01\0\0\0", 6));
    EXPECT_EQ(TypedValueText(kSet1 + time, "Type"), Sz("NoSync"));
    EXPECT_EQ(TypedValueText(kSet1 + time, "NtpServer"), Sz("time.windows.com,0x1"));
    EXPECT_EQ(TypedValueText(kSet1 + std::string("\\Services\\Old"), "ImagePath"), Sz("C:\\old.exe"));
    EXPECT_TRUE(ValueThere(kLink + std::string("\\Services\\OnlyInSet"), "ImagePath"));
    EXPECT_EQ(SubKeys("HKEY_LOCAL_MACHINE\\SYSTEM"),
              (std::vector<std::string>{"ControlSet001", "CurrentControlSet", "Select"}));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\ControlSet001\\Services\\Old", 0, KEY_SET_VALUE, &key),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
}

// An old tree deeper than keys can now be made: what fits is merged, the rest is named in the
// error log beside the registry, and the registry opens.
TEST(RegistryLink, AnOldTreeTooDeepToMergeWholeStillOpens) {
    TestMachine m;
    DeleteKeyTree("HKEY_LOCAL_MACHINE\\SYSTEM\\Select");
    PutText(kLink + std::string("\\Services\\Old"), "ImagePath", "C:\\old.exe");
    // HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Deep lies 4 levels down: 508 of its 600
    // levels fit.
    std::string deep = kLink + std::string("\\Services\\Deep");
    for (int level = 0; level < 600; ++level) deep += "\\d";
    MakeKeyBeyondLimits(deep);

    const auto opened = Reg(m, "query 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Old'");
    ASSERT_EQ(opened.code, 0) << opened.out;
    EXPECT_NE(opened.out.find("C:\\old.exe"), std::string::npos) << opened.out;

    EXPECT_EQ(TypedValueText(kSet1 + std::string("\\Services\\Old"), "ImagePath"), Sz("C:\\old.exe"));
    std::string fits = kSet1 + std::string("\\Services\\Deep");
    for (int level = 0; level < 508; ++level) fits += "\\d";
    EXPECT_TRUE(KeyThere(fits));
    EXPECT_FALSE(KeyThere(fits + "\\d"));
    EXPECT_EQ(SubKeys("HKEY_LOCAL_MACHINE\\SYSTEM"),
              (std::vector<std::string>{"ControlSet001", "CurrentControlSet", "Select"}));

    std::ifstream in(m.Folder() / "registry-errors.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string first = kLink + std::string("\\Services\\Deep");
    for (int level = 0; level < 509; ++level) first += "\\d";
    EXPECT_EQ(Count(log, "\r\n"), 1u) << log.substr(0, 300);
    EXPECT_NE(log.find(" The key " + first + " of the old CurrentControlSet tree (92 keys, 0 values)"), std::string::npos)
        << log.substr(0, 300);

    // Later opens have nothing left to merge and log nothing more.
    ASSERT_EQ(Reg(m, "query 'HKLM\\SYSTEM\\Select'").code, 0);
    std::ifstream again(m.Folder() / "registry-errors.log", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), log);
}

// A "Current" that names no control set selects the first, for reads and writes alike: a value
// written through the link reads back by the same name, at once and after the next open.
TEST(RegistryLink, ACurrentThatNamesNoSetSelectsTheFirst) {
    TestMachine m;
    const std::string select = "HKEY_LOCAL_MACHINE\\SYSTEM\\Select";
    const std::string time = "\\Services\\W32Time\\Parameters";
    const std::string back = "..\\ControlSet002";
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"zero", REG_DWORD, {0, 0, 0, 0}},
        {"1000", REG_DWORD, {0xe8, 0x03, 0, 0}},
        {"4294967295", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
        {"text", REG_SZ, std::vector<BYTE>(back.c_str(), back.c_str() + back.size() + 1)},
        {"short", REG_DWORD, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutValue(select, "Current", c.type, c.data);
        // What the set holds reads through the link.
        EXPECT_EQ(TypedValueText(kLink + time, "NtpServer"), Sz("time.windows.com,0x1"));
        PutText(kLink + time, "Type", c.name);
        EXPECT_EQ(TypedValueText(kLink + time, "Type"), Sz(c.name));
        EXPECT_EQ(TypedValueText(kSet1 + time, "Type"), Sz(c.name));
        const std::string added = std::string("Added ") + c.name;
        ASSERT_EQ(Reg(m, "add 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tool' /v Name /d '" + added + "' /f").code, 0);
        const auto read = Reg(m, "query 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tool' /v Name");
        EXPECT_EQ(read.code, 0) << read.out;
        EXPECT_NE(read.out.find(added), std::string::npos) << read.out;
        EXPECT_EQ(TypedValueText(kLink + std::string("\\Services\\Tool"), "Name"), Sz(added));
        EXPECT_EQ(TypedValueText(kSet1 + std::string("\\Services\\Tool"), "Name"), Sz(added));
        EXPECT_EQ(SubKeys("HKEY_LOCAL_MACHINE\\SYSTEM"),
                  (std::vector<std::string>{"ControlSet001", "CurrentControlSet", "Select"}));
        // The value is left as it is: nothing had to be merged.
        EXPECT_EQ(TypedValueText(select, "Current"), std::to_string(c.type) + ":" + std::string(c.data.begin(), c.data.end()));
    }
}

// Deleting the link's tree, the set it names, or a tree that holds either, is refused before
// anything goes: the link itself could never be deleted, and only what it stands for would have
// gone.
TEST(RegistryLink, ATreeDeleteThatWouldReachTheLinkChangesNothing) {
    TestMachine m;
    const std::string before = ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM");
    ASSERT_NE(before.find("W32Time"), std::string::npos);
    for (const char* key : {"HKLM\\SYSTEM\\CurrentControlSet", "hklm\\system\\currentcontrolset\\",
                            "HKEY_LOCAL_MACHINE\\SYSTEM", "HKLM\\\\SYSTEM\\\\CurrentControlSet",
                            "HKLM\\SYSTEM\\ControlSet001", "hkey_local_machine\\system\\controlset001\\",
                            "HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CONTROLSET001\\\\", "hklm\\System\\ControlSet001"}) {
        SCOPED_TRACE(key);
        const auto run = Reg(m, std::string("delete '") + key + "' /f");
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.out.find("Access is denied."), std::string::npos) << run.out;
        EXPECT_EQ(ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM"), before);
    }
    EXPECT_FALSE(KeyKeptForRegistryLink("HKLM\\SYSTEM\\CurrentControlSet\\Services"));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKLM\\SYSTEM\\ControlSet001\\Services"));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKLM\\SYSTEM\\ControlSet002"));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKCU\\SYSTEM\\CurrentControlSet"));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKCU\\SYSTEM\\ControlSet001"));
    // A tree below the link still goes through it.
    PutText(kSet1 + std::string("\\Services\\Evil\\Sub"), "v", "x");
    ASSERT_EQ(Reg(m, "delete 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\Evil' /f").code, 0);
    EXPECT_FALSE(KeyThere(kSet1 + std::string("\\Services\\Evil")));
    EXPECT_TRUE(KeyThere(kSet1 + std::string("\\Services\\W32Time")));
}

// A file's [-key] follows reg delete's rule: the set the link names and a key on the way to the
// link are refused, in any spelling, before any key of the file is applied; a key below the link
// still goes through it.
TEST(RegistryLink, AnImportThatWouldDeleteATreeHoldingTheLinkChangesNothing) {
    TestMachine m;
    PutText(kSet1 + std::string("\\Services\\Evil\\Sub"), "v", "x");
    const std::string before = ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM");
    const struct {
        const char* key;
        bool refused;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SYSTEM", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\", true},
        {"HKEY_LOCAL_MACHINE\\system", true},
        {"HKLM\\System", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", true},
        {"hkey_local_machine\\system\\currentcontrolset\\", true},
        {"HKEY_LOCAL_MACHINE", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001", true},
        {"hkey_local_machine\\system\\controlset001\\", true},
        {"HKLM\\SYSTEM\\ControlSet001", true},
        {"HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CONTROLSET001\\\\", true},
        {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Evil", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A harmless key first: nothing of the file may be applied when the delete is refused.
        std::ofstream(m.Folder() / "drop.reg", std::ios::trunc)
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Imported]\r\n\"v\"=\"x\"\r\n\r\n[-" << c.key << "]\r\n";
        const auto run = Reg(m, "import '" + (m.Folder() / "drop.reg").string() + "'");
        if (c.refused) {
            EXPECT_EQ(run.code, 1) << run.out;
            EXPECT_EQ(run.out.find("The operation completed successfully."), std::string::npos) << run.out;
            EXPECT_EQ(ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM"), before);
            EXPECT_FALSE(KeyThere("HKEY_CURRENT_USER\\Software\\Imported"));
        } else {
            EXPECT_EQ(run.code, 0) << run.out;
            EXPECT_FALSE(KeyThere(kSet1 + std::string("\\Services\\Evil")));
            EXPECT_TRUE(KeyThere(kSet1 + std::string("\\Services\\W32Time")));
            EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Imported"));
        }
    }
}

// The set kept is the one "Current" names, whatever it names (the first when it names none); the
// other sets may go, by reg delete and by a file's [-key] alike.
TEST(RegistryLink, TheSetCurrentNamesIsKeptAndTheOthersMayGo) {
    TestMachine m;
    const std::string select = "HKEY_LOCAL_MACHINE\\SYSTEM\\Select";
    const auto import = [&](const std::string& key) {
        std::ofstream(m.Folder() / "drop.reg", std::ios::trunc)
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Imported]\r\n\"v\"=\"x\"\r\n\r\n[-" << key << "]\r\n";
        return Reg(m, "import '" + (m.Folder() / "drop.reg").string() + "'");
    };
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> current;
        std::string kept;  // in the spellings below, with its tree
        std::string free;  // made before each try
    } cases[] = {
        {"second", REG_DWORD, {2, 0, 0, 0}, "ControlSet002", "ControlSet001"},
        {"none", REG_DWORD, {0, 0, 0, 0}, "ControlSet001", "ControlSet002"},
        {"text", REG_SZ, {'2', 0}, "ControlSet001", "ControlSet002"},
        {"third", REG_DWORD, {3, 0, 0, 0}, "ControlSet003", "ControlSet002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PutValue(select, "Current", c.type, c.current);
        PutText("HKEY_LOCAL_MACHINE\\SYSTEM\\" + c.kept + "\\Services\\Mine", "v", "x");
        const std::string before = ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM");
        const std::string lower = ToLower(c.kept);
        for (const std::string& key : {"HKLM\\SYSTEM\\" + c.kept, "hkey_local_machine\\system\\" + lower + "\\",
                                       "HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\" + ToUpper(c.kept)}) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(KeyKeptForRegistryLink(key));
            const auto deleted = Reg(m, "delete '" + key + "' /f");
            EXPECT_EQ(deleted.code, 1) << deleted.out;
            EXPECT_NE(deleted.out.find("Access is denied."), std::string::npos) << deleted.out;
            const auto imported = import(key);
            EXPECT_EQ(imported.code, 1) << imported.out;
            EXPECT_EQ(imported.out.find("The operation completed successfully."), std::string::npos) << imported.out;
            EXPECT_FALSE(KeyThere("HKEY_CURRENT_USER\\Software\\Imported"));
            EXPECT_EQ(ExportKey("HKEY_LOCAL_MACHINE\\SYSTEM"), before);
        }
        const std::string free = "HKEY_LOCAL_MACHINE\\SYSTEM\\" + c.free;
        EXPECT_FALSE(KeyKeptForRegistryLink(free));
        PutText(free + "\\Services\\Old", "v", "x");
        EXPECT_EQ(Reg(m, "delete 'HKLM\\SYSTEM\\" + c.free + "' /f").code, 0);
        EXPECT_FALSE(KeyThere(free));
        PutText(free + "\\Services\\Old", "v", "x");
        EXPECT_EQ(import(free).code, 0);
        EXPECT_FALSE(KeyThere(free));
        EXPECT_TRUE(KeyThere("HKEY_CURRENT_USER\\Software\\Imported"));
        DeleteKeyTree("HKEY_CURRENT_USER\\Software\\Imported");
        EXPECT_TRUE(KeyThere("HKEY_LOCAL_MACHINE\\SYSTEM\\" + c.kept + "\\Services\\Mine"));
    }
}

// Windows 9x has no control sets: its CurrentControlSet is a key like any other.
TEST(RegistryLink, Windows9xHasNoLink) {
    TestMachine m(OsKind::Win98);
    PutText(kLink + std::string("\\Services\\VxD\\Own"), "v", "x");
    EXPECT_FALSE(KeyThere(kSet1 + std::string("\\Services\\VxD")));
    EXPECT_FALSE(KeyThere("HKEY_LOCAL_MACHINE\\SYSTEM\\Select"));
    // Not even when a Select key turns up.
    PutValue("HKEY_LOCAL_MACHINE\\SYSTEM\\Select", "Current", REG_DWORD, {1, 0, 0, 0});
    EXPECT_FALSE(KeyThere(kSet1 + std::string("\\Services\\VxD")));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKLM\\SYSTEM\\CurrentControlSet"));
    EXPECT_FALSE(KeyKeptForRegistryLink("HKLM\\SYSTEM\\ControlSet001"));
    ASSERT_EQ(Reg(m, "delete 'HKLM\\SYSTEM\\CurrentControlSet' /f").code, 0);
    EXPECT_FALSE(KeyThere(kLink));
}
