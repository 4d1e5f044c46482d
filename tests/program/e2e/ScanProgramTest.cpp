// The main road through the real program under Qt's offscreen platform, driven by uictl: plant
// threats, scan, read the grid, choose Remove, Quarantine and Always Ignore, apply, and check the
// machine; then restore the archive and scan again. Pictures go to the build folder's snaps/.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "os/registry/Registry.h"
#include "program/modules/CRegister.h"
#include "tests/program/RunningProgram.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The grid's shown threat rows: "row ID<TAB>name<TAB>level<TAB>action<TAB>shown".
std::vector<std::string> ThreatRows(RunningProgram& program) {
    std::vector<std::string> rows;
    std::istringstream in(program.Ctl("grid").out);
    // Only lines that begin with "row " and end in a tab and "shown" are kept, so a row whose last
    // column says anything else is dropped. The length check keeps compare from starting before
    // the line's start.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("row ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 6, 6, "\tshown") == 0)
            rows.push_back(line);
    return rows;
}

// Returns the ID of the first row whose tab-delimited columns include `name`, e.g. "row
// 17\tVantrell.TestThreat\tLow\tRemove\tshown" gives "17": the text after the four-character "row
// " up to the first tab. An empty string means the name is not listed.
std::string IdOf(const std::vector<std::string>& rows, const std::string& name) {
    for (const std::string& row : rows)
        if (row.find("\t" + name + "\t") != std::string::npos) return row.substr(4, row.find('\t') - 4);
    return "";
}

// Clicks the first popup's button, waiting for one.
bool ClickPopup(RunningProgram& program, const std::string& caption) {
    // Polls every 100 ms until kPatience runs out. Only the first popup line is read: its ID lies
    // between the six-character "popup " and the first tab. The result is whether that click exits
    // with 0, or false if no popup comes in time.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = program.Ctl("popups").out;
        if (out.rfind("popup ", 0) == 0) {
            const std::string id = out.substr(6, out.find('\t') - 6);
            return program.Ctl("click " + id + " " + caption).code == 0;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool WaitResults(RunningProgram& program) {
    // Succeeds as soon as the grid shows at least one threat row.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!ThreatRows(program).empty()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(ScanProgram, ScanChooseApplyAndScanAgainOnARealMachine) {
    // Two files and two registry values are planted before the program starts, so the scan finds
    // all four.
    TestMachine machine;
    const std::string desktop = "C:\\Documents and Settings\\User\\Desktop\\vantrell-test-threat.txt";
    machine.WriteFile(desktop, "VANTRELL-HARMLESS-SPYWARE-TEST-FILE!");
    machine.WriteFile("C:\\Program Files\\BrowserPal\\bar.dat", "offers");
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell Test Threat", "TestValue", "1"));
    ASSERT_TRUE(CRegister().REGSaveSetting(win::HKEY_LOCAL_MACHINE, "Software\\DialMate", "Number", "0900"));

    RunningProgram program(machine);
    // Every later Ctl needs the program up and answering.
    ASSERT_TRUE(program.Ready());
    const fs::path snaps = SnapFolder();

    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Scan").code, 0);
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_ScanDeep").code, 0);
    // AbortScan reading Proceed marks the end of the scan; the deep scan is allowed up to 120
    // seconds.
    ASSERT_EQ(program.Ctl("wait scan _root.AbortScan Proceed --timeout 120").code, 0);
    EXPECT_EQ(program.Ctl("snap '" + (snaps / "scan-window.png").string() + "'").code, 0);
    EXPECT_EQ(program.Ctl("var scan _root.ScanNowTitle").out, "Scan Finished\n");
    EXPECT_NE(program.Ctl("var scan _root.IFF").out, "0\n");

    // With the scan done, this button leads on to the results grid.
    ASSERT_EQ(program.Ctl("fscommand scan IDC_FS_Abort").code, 0);
    ASSERT_TRUE(WaitResults(program));
    const std::vector<std::string> rows = ThreatRows(program);
    const std::string test = IdOf(rows, "Vantrell.TestThreat"), pal = IdOf(rows, "Fictional.BrowserPal"),
                      dial = IdOf(rows, "Fictional.DialMate");
    ASSERT_FALSE(test.empty());
    ASSERT_FALSE(pal.empty());
    ASSERT_FALSE(dial.empty());
    // The dialer is listed at level High, with Remove as its preset action.
    EXPECT_NE(program.Ctl("grid").out.find("\tFictional.DialMate\tHigh\tRemove\tshown\n"), std::string::npos);
    // ThreatName must equal the first row's name column, the text between its first and second
    // tabs; e.g. "row 3\tA.B\tHigh..." gives "A.B".
    EXPECT_EQ(program.Ctl("var main _root.ThreatName").out, rows[0].substr(rows[0].find('\t') + 1, rows[0].find('\t', rows[0].find('\t') + 1) - rows[0].find('\t') - 1) + "\n");
    EXPECT_EQ(program.Ctl("grid-action " + test + " Remove").code, 0);
    EXPECT_EQ(program.Ctl("grid-action " + pal + " Quarantine").code, 0);
    EXPECT_EQ(program.Ctl("grid-action " + dial + " 'Always Ignore'").code, 0);
    // An unknown action exits with 1, and Dial's choice stays Always Ignore, as the message below
    // confirms.
    EXPECT_EQ(program.Ctl("grid-action " + dial + " Bogus").code, 1);
    EXPECT_EQ(program.Ctl("snap '" + (snaps / "results-page.png").string() + "'").code, 0);

    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Action").code, 0);
    // Applying is finished once resultmsg reads 1, within 60 seconds.
    ASSERT_EQ(program.Ctl("wait main _root.resultmsg 1 --timeout 60").code, 0);
    // The summary lists Quarantined, Removed, Ignored in that order, not in the order the actions
    // were chosen.
    EXPECT_EQ(program.Ctl("var main _root.message").out,
              "Actions have been applied successfully.\r\nQuarantined: Fictional.BrowserPal\r\n"
              "Removed: Vantrell.TestThreat\r\nIgnored: Fictional.DialMate\n");
    EXPECT_EQ(program.Ctl("snap '" + (snaps / "actions-applied.png").string() + "'").code, 0);
    EXPECT_FALSE(fs::exists(machine.Host(desktop)));
    // "gone" is the default handed back when the value no longer exists.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_CURRENT_USER, "Software\\Vantrell Test Threat", "TestValue", "gone"), "gone");
    EXPECT_FALSE(fs::exists(machine.Host("C:\\Program Files\\BrowserPal")));
    // Ignoring leaves the dialer's registry value as it was.
    EXPECT_EQ(CRegister().REGGetSetting(win::HKEY_LOCAL_MACHINE, "Software\\DialMate", "Number", ""), "0900");
    // One line per ignored threat: name, a 0x0E byte, level, then CRLF.
    EXPECT_EQ(machine.ReadFile("C:\\Program Files\\Vantrell\\IgList.lst"), "Fictional.DialMate\x0eHigh\r\n");
    EXPECT_EQ(ThreatRows(program).size(), 0u);
    // The outcome is a box of its own, answered before the window takes anything else.
    EXPECT_NE(program.Ctl("popups").out.find("\tmessage\tmodal\tDone\t"), std::string::npos) << program.Ctl("popups").out;
    ASSERT_TRUE(ClickPopup(program, "Ok"));
    // The box may take a moment to close after Ok, so popups is polled every 50 ms until it is
    // empty or patience runs out.
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !program.Ctl("popups").out.empty() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(program.Ctl("popups").out, "");

    // The archive is restorable, and the next scan hides the ignored threat.
    const ProgramRun restored = RunBuiltCommand(
        "enginectl", "--machine '" + machine.Folder().string() +
                         "' restore --folder 'C:\\Program Files\\Vantrell\\Quarantine\\Fictional.BrowserPal' --name Fictional.BrowserPal");
    // The quarantined folder is put back through the engine's own tool, pointed at the same
    // machine folder.
    EXPECT_EQ(restored.code, 0) << restored.out;
    EXPECT_EQ(machine.ReadFile("C:\\Program Files\\BrowserPal\\bar.dat"), "offers");
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Scan").code, 0);
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_ScanQuick").code, 0);
    ASSERT_EQ(program.Ctl("wait scan _root.AbortScan Proceed --timeout 120").code, 0);
    ASSERT_EQ(program.Ctl("fscommand scan IDC_FS_Abort").code, 0);
    // On this second scan a popup follows Abort and must be answered with Ok before the results
    // show.
    EXPECT_TRUE(ClickPopup(program, "Ok"));
    ASSERT_TRUE(WaitResults(program));
    const std::vector<std::string> again = ThreatRows(program);
    // BrowserPal is found again because its file was restored; DialMate stays hidden because it is
    // on the ignore list.
    EXPECT_FALSE(IdOf(again, "Fictional.BrowserPal").empty());
    EXPECT_TRUE(IdOf(again, "Fictional.DialMate").empty());
    EXPECT_EQ(program.Ctl("quit").code, 0);
    // The program must quit on command and end cleanly.
    EXPECT_TRUE(program.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
