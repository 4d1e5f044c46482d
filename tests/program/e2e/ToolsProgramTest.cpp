// The tools and privacy pages in the real program under Qt's offscreen platform, driven by uictl:
// start-up entries listed, backed up, one removed and restored; a privacy box ticked and unticked
// and read back. The pictures go to the build folder's snaps/.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/program/RunningProgram.h"
#include "tests/program/tools/ToolsFixture.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answers the open popup titled `title` with `caption` (waiting for it) and waits
// until it has closed.
bool Answer(RunningProgram& program, const std::string& title, const std::string& caption) {
    // The one deadline covers both finding the popup and waiting for it to close, so a popup that
    // is slow to appear leaves less time for closing. The fields after "popup " are tab-separated
    // as id, kind, modal and title, and the first line whose title matches wins.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string id;
    while (id.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream lines(program.Ctl("popups").out);
        for (std::string line; id.empty() && std::getline(lines, line);) {
            if (line.rfind("popup ", 0) != 0) continue;
            std::istringstream fields(line.substr(6));
            std::string popupId, kind, modal, shownTitle;
            std::getline(fields, popupId, '\t');
            std::getline(fields, kind, '\t');
            std::getline(fields, modal, '\t');
            std::getline(fields, shownTitle, '\t');
            if (shownTitle == title) id = popupId;
        }
        if (id.empty()) std::this_thread::sleep_for(100ms);
    }
    // Fails when no popup with that title showed in time, or when uictl's click exits with a
    // non-zero code.
    if (id.empty() || program.Ctl("click " + id + " " + caption).code != 0) return false;
    while (std::chrono::steady_clock::now() < deadline) {
        // The trailing tab keeps id 1 from matching a still-open popup with id 12.
        if (program.Ctl("popups").out.find("popup " + id + "\t") == std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool Wait(RunningProgram& program, const std::string& name, const std::string& value) {
    // The value is single-quoted so that a name with spaces, such as "Acme Shopping Helper",
    // reaches uictl as one argument; only exit code 0 counts as reached within the 30 seconds.
    return program.Ctl("wait main " + name + " '" + value + "' --timeout 30").code == 0;
}

std::string Var(RunningProgram& program, const std::string& name) {
    // One trailing newline is dropped, so "Updater\n" compares equal to "Updater"; empty output
    // stays empty.
    std::string out = program.Ctl("var main " + name).out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void Snap(RunningProgram& program, const std::string& name) {
    std::this_thread::sleep_for(300ms);  // the movie's next frame
    EXPECT_EQ(program.Ctl("snap " + (SnapFolder() / name).string()).code, 0) << name;
}

TEST(ToolsProgram, StartupEntriesBackedUpRemovedAndRestoredAndAPrivacyBoxReadBack) {
    TestMachine machine;
    // Each manager gets something to list: a user Run value, a browser helper with its CLSID and
    // module file, a toolbar CLSID with a name, and a hosts file with two mappings.
    PutText(kUserRun, "Updater", "C:\\Acme\\updater.exe /silent");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\"
            "{11111111-2222-3333-4444-555555555555}",
            "", "Acme Shopping Helper");
    PutText("HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "",
            "C:\\Program Files\\Acme\\helper.dll");
    machine.WriteFile("C:\\Program Files\\Acme\\helper.dll", "module");
    PutText("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar",
            "{22222222-2222-3333-4444-555555555555}", "");
    PutText("HKEY_CLASSES_ROOT\\CLSID\\{22222222-2222-3333-4444-555555555555}", "", "Acme Search Bar");
    machine.WriteFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                      "# hosts\r\n127.0.0.1       localhost\r\n10.0.0.7\tads.acme.example tracker.acme.example\r\n");
    MakeKey("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management");

    RunningProgram program(machine);
    ASSERT_TRUE(program.Ready());
    // The home counter must be read before any page is opened; start-up gets 60 seconds here.
    ASSERT_EQ(program.Ctl("wait main _root.NumOfScans_N 0 --timeout 60").code, 0);
    // The privacy boxes were read back at start-up, before the privacy page was ever opened.
    EXPECT_TRUE(Wait(program, "_root.shutDown_B", "0"));

    // The tools page opens on its first manager.
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_ToolsSection").code, 0);
    ASSERT_TRUE(Wait(program, "_root.NamesOfToolItems0", "Acme Shopping Helper"));
    EXPECT_EQ(program.Ctl("frame main _root.largForm").out, "110\n");
    Snap(program, "tools-bho.png");
    // Each tuple holds the page's command, its picture's name, and the name its first item should
    // show.
    for (const auto& [command, name, first] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"IDC_FS_IEToolBarsManager", "tools-toolbars.png", "Acme Search Bar"},
             {"IDC_FS_LSPManager", "tools-lsp.png", "000000000001"},
             {"IDC_FS_HostsFileManager", "tools-hosts.png", "localhost"}}) {
        ASSERT_EQ(program.Ctl("fscommand main " + command).code, 0);
        ASSERT_TRUE(Wait(program, "_root.NamesOfToolItems0", first)) << command;
        Snap(program, name);
    }

    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_StartupManager").code, 0);
    ASSERT_TRUE(Wait(program, "_root.NamesOfToolItems0", "Updater"));
    // The details field joins the command line and its location with three spaces.
    EXPECT_EQ(Var(program, "_root.ToolItemsDetails0"), "C:\\Acme\\updater.exe /silent   Location:User Run");
    Snap(program, "tools-startup.png");

    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_ToolsBackUp").code, 0);
    // The back-up confirms with a "Done" box, and its file is expected as 1.reg under the start-up
    // tools folder.
    ASSERT_TRUE(Answer(program, "Done", "Ok"));
    EXPECT_TRUE(fs::exists(machine.Host(std::string(kAppFolder) + "\\Tools\\Startup\\1.reg")));

    // The count is kept as text. For example, "3" before a removal means "2" is awaited
    // afterwards; std::stoi throws if the text is not a number.
    const std::string before = Var(program, "_root.NumberOfToolItems");
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_RemoveToolItem 0").code, 0);
    ASSERT_TRUE(Answer(program, "Sure?.", "Yes"));
    // On failure, the message shows the counts, the open popups and the program's error log.
    ASSERT_TRUE(Wait(program, "_root.NumberOfToolItems", std::to_string(std::stoi(before) - 1)))
        << before << " " << Var(program, "_root.NumberOfToolItems") << " " << program.Ctl("popups").out
        << machine.ReadFile(std::string(kAppFolder) + "\\ErrorLog.txt");
    EXPECT_FALSE(ValueThere(kUserRun, "Updater"));

    // Restoring from the back-up brings the count back to its earlier text and the Run value back;
    // the back-up file is expected to remain.
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_toolsRestore").code, 0);
    ASSERT_TRUE(Answer(program, "Continue?.", "Yes"));
    ASSERT_TRUE(Wait(program, "_root.NumberOfToolItems", before));
    EXPECT_TRUE(ValueThere(kUserRun, "Updater"));
    EXPECT_EQ(Var(program, "_root.NamesOfToolItems0"), "Updater");
    EXPECT_TRUE(fs::exists(machine.Host(std::string(kAppFolder) + "\\Tools\\Startup\\1.reg")));

    // The privacy page: a box ticked, saved and read back, then unticked.
    ASSERT_EQ(program.Ctl("fscommand main ID_FS_xpPrivolt").code, 0);
    ASSERT_TRUE(Wait(program, "_root.shutDown_B", "0"));
    EXPECT_EQ(program.Ctl("frame main _root.largForm").out, "115\n");
    Snap(program, "privacy.png");
    // Eight comma-separated flags are sent; the test expects the first one to be read back as
    // _root.shutDown_B, and each save is confirmed by a "Vantrell." box.
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Misc 1,0,0,0,0,0,0,0").code, 0);
    ASSERT_TRUE(Answer(program, "Vantrell.", "Ok"));
    ASSERT_TRUE(Wait(program, "_root.shutDown_B", "1"));
    ASSERT_EQ(program.Ctl("fscommand main IDC_FS_Misc 0,0,0,0,0,0,0,0").code, 0);
    ASSERT_TRUE(Answer(program, "Vantrell.", "Ok"));
    ASSERT_TRUE(Wait(program, "_root.shutDown_B", "0"));

    // Quitting through uictl must end the program in order, checked by EndsWell.
    EXPECT_EQ(program.Ctl("quit").code, 0);
    EXPECT_TRUE(program.EndsWell());
}

}  // namespace
}  // namespace vantrell::test
