/*
 * Tests modSheilds::BlockAlert, which undoes a reported change on a simulated machine, and
 * IESuspension. Each BlockAlert case seeds registry values, keys or files on a fresh TestMachine,
 * builds an ALERT_INFO with Reg or Item, calls BlockAlert, then checks what is left through the
 * RegistrySteps helpers and the machine's host paths. Registry values are compared as typed text
 * from Value, so a restored value must match in type as well as data. ReportedErrors captures what
 * BlockAlert reports, so one test can check that absent items report nothing while a failing undo
 * reports exactly once.
 */
#include "program/alerts/BlockAlert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <functional>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "os/registry/Registry.h"
#include "os/windows/Windows.h"
#include "program/alerts/ExtractAlert.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace {

using vantrell::ALERT_INFO;
using vantrell::test::ExportKey;
using vantrell::test::KeyThere;
using vantrell::test::MakeKey;
using vantrell::test::PutText;
using vantrell::test::PutValue;
using vantrell::test::TestMachine;
using vantrell::test::ValueThere;

// Locations as the shields report them; the startup folder and hosts paths are machine paths that
// m.Host maps to real files.
constexpr const char* kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";
constexpr const char* kMain = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
constexpr const char* kBho =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
constexpr const char* kToolbar = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
constexpr const char* kServices = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kCatalog =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9";
constexpr const char* kStartup = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup";
// The file the HOST alerts edit, although those alerts carry only its folder as Shield_Path.
constexpr const char* kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

// Builds a registry alert; original fills sOriginalItem, the data a changed value is expected to
// be written back to, and stays empty for new entries that are deleted instead.
ALERT_INFO Reg(int id, vantrell::SHEILD_TYPE type, const std::string& path, vantrell::REG_ITEM reg,
               const std::string& original = "") {
    ALERT_INFO a;
    a.Path_ID = static_cast<std::int16_t>(id);
    a.Shield_type = type;
    a.Shield_Path = path;
    a.sAlertItemReg = std::move(reg);
    a.sOriginalItem = original;
    a.SAlertItemType = "REG";
    return a;
}

// Builds a non-registry alert whose item is a path or a hosts line and whose kind picks the undo.
ALERT_INFO Item(int id, const std::string& path, const std::string& item, const char* kind) {
    ALERT_INFO a;
    a.Path_ID = static_cast<std::int16_t>(id);
    a.Shield_Path = path;
    a.sAlertItem = item;
    a.SAlertItemType = kind;
    return a;
}

std::string Value(const std::string& key, const std::string& name) {
    return vantrell::test::TypedValueText(key, name);
}

// The expected typed text of a REG_SZ value as Value returns it: type 1, a colon, the text and its
// terminating NUL.
std::string Sz(const std::string& text) { return "1:" + text + std::string(1, '\0'); }

struct ReportedErrors {
    ReportedErrors() {
        // The extra argument is dropped, so each line is method, error number and description,
        // which lets a test match the prefix "BlockAlert:".
        vantrell::SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string&) {
            lines.push_back(method + ":" + std::to_string(e.Number) + ":" + e.Description);
        });
    }
    // The reporter is cleared so later tests do not write into a destroyed object.
    ~ReportedErrors() { vantrell::SetErrorReporter(nullptr); }
    std::vector<std::string> lines;
};

struct BlockCase {
    const char* name;
    std::function<void(TestMachine&)> before;
    ALERT_INFO alert;
    std::function<void(TestMachine&)> check;
};

TEST(BlockAlert, UndoesEachKindOfChangeOnTheMachine) {
    const std::string clsid = "{AAAAAAAA-0000-0000-0000-000000000001}";
    std::vector<std::string> removed;
    // The first tool is left null; the second records each module removal as key|id, which the
    // helper object and toolbar checks read from removed.back().
    const vantrell::alerts::BlockTools tools{nullptr,
                                       [&](std::string& key, const std::string& id) { removed.push_back(key + "|" + id); }};
    const BlockCase cases[] = {
        {"new start-up value is deleted, its neighbour stays",
         [](TestMachine&) {
             // The neighbouring value that must survive deleting New from the same key.
             PutText(kRunLM, "Old", "C:\\old.exe");
             PutText(kRunLM, "New", "C:\\new.exe");
         },
         Reg(2, vantrell::STARTUP_MONITOR, kRunLM, {kRunLM, "", "New", "C:\\new.exe"}),
         [](TestMachine&) {
             EXPECT_FALSE(ValueThere(kRunLM, "New"));
             EXPECT_EQ(Value(kRunLM, "Old"), Sz("C:\\old.exe"));
         }},
        {"changed start-up value gets its data back with its string type",
         [](TestMachine&) {
             // Stored as REG_EXPAND_SZ; the check expects type 2 with the original data, so the
             // write-back keeps the value's type.
             PutValue(kRunLM, "Changed", win::REG_EXPAND_SZ, {'%', 'x', '%', 0});
         },
         Reg(2, vantrell::STARTUP_MONITOR, kRunLM, {kRunLM, "", "Changed", "%x%"}, "%SystemRoot%\\good.exe"),
         [](TestMachine&) {
             EXPECT_EQ(Value(kRunLM, "Changed"), "2:%SystemRoot%\\good.exe" + std::string(1, '\0'));
         }},
        {"changed DWORD value gets its number back",
         [](TestMachine&) { PutValue(kRunLM, "Num", win::REG_DWORD, {9, 0, 0, 0}); },
         Reg(2, vantrell::STARTUP_MONITOR, kRunLM, {kRunLM, "", "Num", "0x00000009"}, "0x00000102"),
         [](TestMachine&) { EXPECT_EQ(Value(kRunLM, "Num"), std::string("4:") + '\x02' + '\x01' + '\0' + '\0'); }},
        {"browser page written back",
         [](TestMachine&) { PutText(kMain, "Start Page", "http://evil/"); },
         Reg(10, vantrell::IEHIJACK, kMain, {kMain, "", "Start Page", "http://evil/"}, "http://home/"),
         [](TestMachine&) { EXPECT_EQ(Value(kMain, "Start Page"), Sz("http://home/")); }},
        {"file in the startup folder",
         [](TestMachine& m) {
             m.WriteFile(std::string(kStartup) + "\\evil.lnk", "x");
             // good.lnk sits beside evil.lnk to show only the reported file goes.
             m.WriteFile(std::string(kStartup) + "\\good.lnk", "x");
         },
         Item(7, kStartup, std::string(kStartup) + "\\evil.lnk", "FOLDER"),
         [](TestMachine& m) {
             // Checked on the host path, because the machine's paths map onto real files.
             EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kStartup) + "\\evil.lnk")));
             EXPECT_TRUE(std::filesystem::exists(m.Host(std::string(kStartup) + "\\good.lnk")));
         }},
        {"folder in the startup folder, with its contents",
         [](TestMachine& m) { m.WriteFile(std::string(kStartup) + "\\Evil\\a.lnk", "x"); },
         Item(7, kStartup, std::string(kStartup) + "\\Evil", "FOLDER"),
         [](TestMachine& m) { EXPECT_FALSE(std::filesystem::exists(m.Host(std::string(kStartup) + "\\Evil"))); }},
        {"a path outside the watched folder is never deleted",
         [](TestMachine& m) { m.WriteFile("C:\\keep.txt", "x"); },
         Item(7, kStartup, std::string(kStartup) + "\\..\\..\\..\\..\\..\\keep.txt", "FOLDER"),
         [](TestMachine& m) { EXPECT_TRUE(std::filesystem::exists(m.Host("C:\\keep.txt"))); }},
        {"hosts line only, other lines as they are now",
         [](TestMachine& m) { m.WriteFile(kHosts, "127.0.0.1 localhost\r\n1.2.3.4 bank\r\n5.6.7.8 later\r\n"); },
         Item(13, "C:\\WINDOWS\\system32\\drivers\\etc\\", "1.2.3.4 bank", "HOST"),
         [](TestMachine& m) { EXPECT_EQ(m.ReadFile(kHosts), "127.0.0.1 localhost\r\n5.6.7.8 later\r\n"); }},
        {"the shield reports a hosts line without the blanks around it; only the last copy goes",
         [](TestMachine& m) { m.WriteFile(kHosts, "1.2.3.4 bank\r\n127.0.0.1 localhost\r\n  1.2.3.4 bank \r\n"); },
         Item(13, "C:\\WINDOWS\\system32\\drivers\\etc\\", "1.2.3.4 bank", "HOST"),
         [](TestMachine& m) { EXPECT_EQ(m.ReadFile(kHosts), "1.2.3.4 bank\r\n127.0.0.1 localhost\r\n"); }},
        {"helper object: module and key",
         [&](TestMachine&) { PutText(std::string(kBho) + "\\" + clsid, "", "x"); },
         Reg(14, vantrell::BHO, kBho, {kBho, clsid, "", ""}),
         [&](TestMachine&) {
             // The key of the helper object goes along with the module removal recorded by the
             // tool.
             EXPECT_FALSE(KeyThere(std::string(kBho) + "\\" + clsid));
             EXPECT_EQ(removed.back(), std::string(kBho) + "|" + clsid);
         }},
        {"toolbar: value and module",
         [&](TestMachine&) { PutText(kToolbar, clsid, ""); },
         Reg(15, vantrell::IE_TOOLBAR, kToolbar, {kToolbar, "", clsid, ""}),
         [&](TestMachine&) {
             // A toolbar is a value named by its id, so blocking deletes that value.
             EXPECT_FALSE(ValueThere(kToolbar, clsid));
             // The module removal must not create a key under Toolbar as a side effect.
             EXPECT_FALSE(KeyThere(std::string(kToolbar) + "\\" + clsid)) << "no key is made";
             EXPECT_EQ(removed.back(), std::string(kToolbar) + "|" + clsid);
         }},
        {"service key with its tree",
         [](TestMachine&) { PutText(std::string(kServices) + "\\EvilSvc\\Parameters", "X", "y"); },
         Reg(17, vantrell::SERVICES, kServices, {kServices, "EvilSvc", "", ""}),
         [](TestMachine&) {
             EXPECT_FALSE(KeyThere(std::string(kServices) + "\\EvilSvc"));
             // A sibling service key that must survive deleting EvilSvc's tree; the empty-name
             // case checks it too, since deleting with an empty name would hit Services itself.
             EXPECT_TRUE(KeyThere(std::string(kServices) + "\\WinSock2"));
         }},
        {"an empty service name deletes nothing", [](TestMachine&) {},
         Reg(17, vantrell::SERVICES, kServices, {kServices, "", "", ""}),
         [](TestMachine&) { EXPECT_TRUE(KeyThere(std::string(kServices) + "\\WinSock2")); }},
        {"a location above 17 does nothing", [](TestMachine&) { PutText(kRunLM, "New", "C:\\new.exe"); },
         Reg(18, vantrell::STARTUP_MONITOR, kRunLM, {kRunLM, "", "New", "C:\\new.exe"}),
         [](TestMachine&) { EXPECT_TRUE(ValueThere(kRunLM, "New")); }},
    };
    // Each case gets a fresh TestMachine so one case's registry and files never leak into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        c.before(m);
        modSheilds::BlockAlert(c.alert, true, tools);
        c.check(m);
    }
}

TEST(BlockAlert, ProviderEntryGoesAndTheCatalogIsRenumbered) {
    TestMachine m;
    // The machine starts with four catalog entries, as the assert on Num_Catalog_Entries below
    // shows.
    const std::string entries = std::string(kCatalog) + "\\Catalog_Entries";
    const std::string third = Value(entries + "\\000000000003", "PackedCatalogItem");
    const std::string fourth = Value(entries + "\\000000000004", "PackedCatalogItem");
    ASSERT_EQ(Value(kCatalog, "Num_Catalog_Entries"), std::string("4:") + '\x04' + '\0' + '\0' + '\0');

    // Called without tools; removing entry 2 of 4 must shift entries 3 and 4 down to 2 and 3.
    modSheilds::BlockAlert(Reg(16, vantrell::LSP, entries, {entries, "000000000002", "", ""}), true);
    EXPECT_EQ(Value(entries + "\\000000000002", "PackedCatalogItem"), third);
    EXPECT_EQ(Value(entries + "\\000000000003", "PackedCatalogItem"), fourth);
    // After the shift the last key is gone and the count drops from 4 to 3, so no gap is left.
    EXPECT_FALSE(KeyThere(entries + "\\000000000004"));
    EXPECT_EQ(Value(kCatalog, "Num_Catalog_Entries"), std::string("4:") + '\x03' + '\0' + '\0' + '\0');
}

// A new startup entry gone before Block, beside the user's whose name differs from it only in case
// (a file or a folder): Block leaves the user's.
TEST(BlockAlert, AnEntryGoneBeforeBlockLeavesItsTwin) {
    TestMachine m;
    // The real host folder, used to make the user's entries directly on disk.
    const std::filesystem::path startup = m.Host(kStartup);
    std::filesystem::create_directories(startup / "tools");
    { std::ofstream(startup / "acme.lnk") << "user's"; }
    { std::ofstream(startup / "tools" / "notes.txt") << "user's"; }
    // The names differ from the user's acme.lnk and tools only in case, so a case-insensitive
    // match would delete the user's entries.
    modSheilds::BlockAlert(Item(7, kStartup, std::string(kStartup) + "\\ACME.lnk", "FOLDER"), true);
    modSheilds::BlockAlert(Item(7, kStartup, std::string(kStartup) + "\\Tools", "FOLDER"), true);
    EXPECT_TRUE(std::filesystem::exists(startup / "acme.lnk"));
    EXPECT_TRUE(std::filesystem::exists(startup / "tools" / "notes.txt"));
}

TEST(BlockAlert, GoneItemsAreNoErrorAndRefusalsAreReported) {
    TestMachine m;
    ReportedErrors errors;
    // A file that is already gone counts as undone and reports nothing.
    modSheilds::BlockAlert(Item(7, kStartup, std::string(kStartup) + "\\gone.lnk", "FOLDER"), true);
    // A hosts line not in the file likewise reports nothing.
    modSheilds::BlockAlert(Item(13, "C:\\WINDOWS\\system32\\drivers\\etc\\", "9.9.9.9 not-there", "HOST"), true);
    EXPECT_TRUE(errors.lines.empty());
    // A provider alert at a location with no key fails and must report exactly one error.
    modSheilds::BlockAlert(Reg(16, vantrell::LSP, "NOWHERE\\x", {"", "1", "", ""}), true);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0].rfind("BlockAlert:", 0), 0u);
}

}  // namespace

namespace {

TEST(IESuspension, ThisProgramsOwnBrowserFramesAreNeverSuspended) {
    TestMachine m;
    // Only the window procedure and class name are set; the test needs just a window of its own
    // class.
    win::WNDCLASSEX wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "IEFrameTest";
    win::RegisterClassEx(&wc);
    const win::HWND frame =
        win::CreateWindowEx(0, "IEFrameTest", "Browser", win::WS_VISIBLE, 0, 0, 10, 10, 0, 0, nullptr, nullptr);
    ASSERT_NE(frame, 0u);
    // Threads of the program's own windows are never listed, even with a browser frame open.
    EXPECT_TRUE(vantrell::alerts::IESuspension::BrowserFrameThreads().empty());
    {
        // Scoped so the suspension ends before the frame is destroyed; it must hold no suspended
        // threads.
        vantrell::alerts::IESuspension suspension;
        EXPECT_TRUE(suspension.Suspended().empty());
    }
    win::DestroyWindow(frame);
}

}  // namespace
