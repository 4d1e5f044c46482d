// The lists as a person works them: the start-up manager's Remove, the ignore list filled by the
// results page and emptied again, the quarantine list's Remove all, and the question every
// Remove all and Clear all asks first.
#include <gtest/gtest.h>

#include "components/BackupKit.h"
#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUserRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMachineRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class ListsJourney : public e2e::Journey {
protected:
    // A quarantine entry as the quarantine leaves one: the folder with the kit's archive of its
    // own name.
    void Quarantined(const std::string& folder) {
        std::filesystem::create_directories(machine.Host(folder));
        backupkit::BackupKit kit;
        backupkit::BackupJob job;
        job.Set("ArchiveFolder", folder);
        job.Set("ArchiveName", folder.substr(folder.rfind('\\') + 1));
        job.Set("Password", std::string("journey"));
        long status = -1;
        kit.RunBackup(job, status);
        ASSERT_EQ(status, backupkit::kStatusOk) << kit.LastOutcome().error;
    }
};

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

// The quarantine list: a threat quarantined by the results page; "Remove all" empties the list and
// the archive once the user says Yes to the question it asks.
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
    ASSERT_TRUE(user.Answer("Sure?.", "Yes"));
    ASSERT_TRUE(user.Until([&] { return !user.Shows("main", "Vantrell.TestThreat"); }, "the quarantine list to empty"));
    EXPECT_FALSE(fs::exists(machine.Host("C:\\Program Files\\Vantrell\\Quarantine\\Vantrell.TestThreat")));
    EXPECT_FALSE(fs::exists(machine.Host(e2e::kDesktopThreat)));
    Quit();
}

// Every list's "Remove all" and "Clear all" asks first, No the default: Return on the question, or
// No, keeps every entry on the screen and on disk; Yes then empties the list as before.
TEST_F(ListsJourney, RemoveAllAndClearAllAskFirstAndNoKeepsEveryEntry) {
    const std::string program = "C:\\Program Files\\Vantrell\\";
    const std::string quarantine = program + "Quarantine\\";
    for (const char* name : {"Fictional.Dialer", "Fictional.Hijacker"}) Quarantined(quarantine + name);
    const std::string ignored = "Fictional.Adware\x0eHigh\r\nFictional.Worm\x0eLow\r\n";
    const std::string allowed = "0|allowed.exe /start\r\n";
    const std::string blocked = "0|blocked.exe /start\r\n";
    machine.WriteFile(program + "IgList.lst", ignored);
    machine.WriteFile(program + "AList.lst", allowed);
    machine.WriteFile(program + "BList.lst", blocked);
    ASSERT_TRUE(Start());

    struct ListCase {
        const char* page;
        const char* tab;
        const char* button;
        const char* entry;    // a row of the list
        std::string file;     // what holds the entry on disk
        const char* question;
    } const cases[] = {
        {"Settings", "Quarantine", "Remove all", "Fictional.Dialer", quarantine + "Fictional.Dialer",
         "All quarantined threats will be deleted for good and can not be restored, Continue?"},
        {"Settings", "Ignored", "Remove all", "Fictional.Adware", program + "IgList.lst",
         "All threats will be taken off the ignore list and reported again by the next scan, Continue?"},
        {"Alerts", "Allowed changes  (1)", "Clear all", "allowed.exe /start", program + "AList.lst",
         "All allowed changes will be taken off the list and asked about again, Continue?"},
        {"Alerts", "Blocked changes  (1)", "Clear all", "blocked.exe /start", program + "BList.lst",
         "All blocked changes will be taken off the list and asked about again, Continue?"},
    };
    bool first = true;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.button);
        ASSERT_TRUE(user.Press("main", c.page));
        ASSERT_TRUE(user.Press("main", c.tab));
        ASSERT_TRUE(user.Until([&] { return user.Shows("main", c.entry); }, std::string("the entry ") + c.entry))
            << user.Labels("main");
        // A list file's lines, or a quarantine entry's folder.
        const bool entryFolder = fs::is_directory(machine.Host(c.file));
        const std::string before = entryFolder ? "" : machine.ReadFile(c.file);

        ASSERT_TRUE(user.Press("main", c.button));
        const e2e::Popup question = user.WaitPopup("Sure?.");
        ASSERT_FALSE(question.id.empty());
        EXPECT_EQ(question.message, c.question);
        if (first) {
            // The box as the user sees it: drawn in the product's look, No filled as the default,
            // which Return presses.
            ASSERT_TRUE(user.SeesDrawn(question, "remove-all-question"));
            ASSERT_TRUE(user.Key(question.id, "Return"));
            first = false;
        } else {
            ASSERT_TRUE(user.Press(question.id, "No"));
        }
        ASSERT_TRUE(user.WaitClosed(question));
        EXPECT_TRUE(user.Shows("main", c.entry));
        EXPECT_TRUE(fs::exists(machine.Host(c.file)));
        if (!entryFolder) {
            EXPECT_EQ(machine.ReadFile(c.file), before);
        }

        ASSERT_TRUE(user.Press("main", c.button));
        ASSERT_TRUE(user.Answer("Sure?.", "Yes"));
        ASSERT_TRUE(user.Until([&] { return !user.Shows("main", c.entry); }, std::string("the list without ") + c.entry));
        EXPECT_FALSE(fs::exists(machine.Host(c.file)));
    }
    EXPECT_FALSE(fs::exists(machine.Host(quarantine + "Fictional.Hijacker")));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
