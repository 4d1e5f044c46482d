// The lists as a person works them: the start-up manager's Remove, the ignore list filled by the
// results page and emptied again, the quarantine list's Remove all.
#include <gtest/gtest.h>

#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUserRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMachineRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ListsJourney : public e2e::Journey {};

// Tools > Start-up: the entry the user selected goes after Remove and Yes; nothing is selected
// then, so a second Remove asks nothing and removes nothing.
TEST_F(ListsJourney, StartupManagerRemovesTheChosenEntryAndNoOther) {
    PutText(kUserRun, "Updater", "C:\\Acme\\updater.exe /silent");
    PutText(kMachineRun, "ctfmon.exe", "C:\\WINDOWS\\system32\\ctfmon.exe");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Tools"));
    ASSERT_TRUE(user.Press("main", "Start-up"));
    ASSERT_TRUE(user.Press("main", "Updater"));
    user.Snap("startup-selected");
    ASSERT_TRUE(user.Press("main", "Remove"));
    ASSERT_TRUE(user.Answer("Sure?.", "Yes"));
    ASSERT_TRUE(user.Until([&] { return !user.Shows("main", "Updater"); }, "the list without Updater"));
    EXPECT_FALSE(ValueThere(kUserRun, "Updater"));
    EXPECT_TRUE(user.Shows("main", "ctfmon.exe"));
    user.Snap("startup-after-remove");

    // The press is handled before the next command is: a box it opened would be listed.
    ASSERT_TRUE(user.Press("main", "Remove"));
    EXPECT_TRUE(user.Popups().empty());
    EXPECT_TRUE(ValueThere(kMachineRun, "ctfmon.exe"));
    Quit();
}

// A threat always ignored from the results page shows in Settings > Ignored; removed from there,
// the list is empty, and the next scan finds the threat again.
TEST_F(ListsJourney, TheIgnoreListFromResultsToRemoval) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    ASSERT_TRUE(e2e::ApplyToAll(user, "Always ignore", "Always Ignore"));
    ASSERT_TRUE(user.Answer("Done", "Ok"));
    EXPECT_TRUE(fs::exists(machine.Host(e2e::kDesktopThreat)));

    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Ignored"));
    ASSERT_TRUE(user.Press("main", "Vantrell.TestThreat"));
    user.Snap("ignore-list");
    ASSERT_TRUE(user.Press("main", "Remove"));
    ASSERT_TRUE(user.Until([&] { return !user.Shows("main", "Vantrell.TestThreat"); }, "the ignore list to empty"));
    EXPECT_EQ(machine.ReadFile("C:\\Program Files\\Vantrell\\IgList.lst"), "");

    // Found again by the next scan, started from the sidebar's Scan (after the settings' own tab).
    ASSERT_TRUE(user.Press("main", "Scan", 2));
    ASSERT_TRUE(user.WaitPage("Scan", false));
    ASSERT_TRUE(user.Press("main", "Start"));
    ASSERT_TRUE(user.WaitVar("scan", "_root.AbortScan", "Proceed"));
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    EXPECT_EQ(user.Grid().size(), 1u);
    Quit();
}

// The quarantine list: two scans' threats quarantined, "Remove all" empties the list and the
// archive.
TEST_F(ListsJourney, TheQuarantineListRemoveAll) {
    PlantThreat();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    ASSERT_TRUE(e2e::ApplyToAll(user, "Quarantine", "Quarantine"));
    ASSERT_TRUE(user.Answer("Done", "Ok"));

    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));
    ASSERT_TRUE(user.Until([&] { return user.Shows("main", "Vantrell.TestThreat"); }, "the quarantined threat listed"));
    ASSERT_TRUE(user.Press("main", "Remove all"));
    // A question first when the program asks one.
    for (const e2e::Popup& popup : user.Popups()) {
        if (popup.kind == "message") {
            ASSERT_TRUE(user.Press(popup.id, "Yes"));
        }
    }
    ASSERT_TRUE(user.Until([&] { return !user.Shows("main", "Vantrell.TestThreat"); }, "the quarantine list to empty"));
    EXPECT_FALSE(fs::exists(machine.Host("C:\\Program Files\\Vantrell\\Quarantine\\Vantrell.TestThreat")));
    EXPECT_FALSE(fs::exists(machine.Host(e2e::kDesktopThreat)));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
