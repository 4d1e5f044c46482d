/*
 * Checks the figures shown on the about page: the Windows version name built for each kind of test
 * machine, and what ShowAboutFigures writes into a recording player for the definitions version
 * taken from db.ini and for the Windows version.
 */
#include "program/shell/AboutFigures.h"

#include <gtest/gtest.h>

#include "tests/program/shell/ShellFixture.h"

namespace vantrell::test {
namespace {

// Older kinds such as 98 and Me get no service pack part, so their names end at the closing
// bracket.
TEST(AboutFigures, NameEachWindowsVersionWithItsNumbersAndServicePack) {
    const struct {
        win::OsKind os;
        const char* name;
    } cases[] = {
        {win::OsKind::Xp, "Windows XP (5.1, build 2600), Service Pack 2"},
        {win::OsKind::Win2000, "Windows 2000 (5.0, build 2195), Service Pack 4"},
        {win::OsKind::Nt4, "Windows NT 4.0 (4.0, build 1381), Service Pack 6"},
        {win::OsKind::Win98, "Windows 98 (4.10, build 1998)"},
        {win::OsKind::Me, "Windows Me (4.90, build 3000)"},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so each case gets a fresh machine of its own kind.
        TestMachine m(c.os);
        EXPECT_EQ(shell::WindowsVersionName(), c.name) << win::OsKindName(c.os);
    }
}

// The version is empty both when db.ini is missing and when it lacks DB_Version, even if DB_Date
// is present.
TEST(AboutFigures, TheAboutPageGetsTheDefinitionsVersionAndTheWindowsVersion) {
    // One machine serves all cases, so order matters: the no-file case runs first, and the third
    // case's write replaces the file left by the second.
    TestMachine m;
    const struct {
        const char* dbIni;  // nullptr: no file
        const char* version;
    } cases[] = {
        {nullptr, ""},
        {"[Database]\r\nDB_Version=2026.12.15\r\nDB_Date=15/12/2026\r\n", "2026.12.15"},
        {"[Database]\r\nDB_Date=15/12/2026\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbIni != nullptr ? c.dbIni : "no file");
        const std::string ini = std::string(kAppFolder) + "\\db.ini";
        if (c.dbIni != nullptr) m.WriteFile(ini, c.dbIni);
        // A fresh recording player per case, so no variable carries over from an earlier case.
        player::RecordingPlayer flash;
        shell::ShowAboutFigures(flash, kAppFolder);
        EXPECT_EQ(flash.GetVariable("_root.DefVersion_N"), c.version);
        // The default TestMachine is the XP one, so every case expects the XP name.
        EXPECT_EQ(flash.GetVariable("_root.WindowsVersion"), "Windows XP (5.1, build 2600), Service Pack 2");
    }
}

}  // namespace
}  // namespace vantrell::test
