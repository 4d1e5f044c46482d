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

// The place on the screen under a row where its tip shows: the navy box of the whole name over the
// light list, and how many of its pixels are the frame's navy.
QRect UnderRow(QPoint row) { return QRect(row.x() - 200, row.y() + 12, 400, 48); }
int Navy(const QImage& screen, QRect area) {
    int hits = 0;
    area = area.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qRed(p) - 0x17) <= 6 && std::abs(qGreen(p) - 0x32) <= 6 && std::abs(qBlue(p) - 0x4d) <= 6) ++hits;
        }
    return hits;
}

// Two quarantined threats whose names are alike in their first 70 characters are cut alike in the
// list; the pointer resting on each shows its whole name in a tip of the frame's navy, so the two
// tips differ; the tip goes when the pointer leaves.
TEST_F(ListsJourney, ACutQuarantineNameShowsWholeInATipOnHover) {
    const std::string common = "Fictional.Spyware.Family.With.A.Name.Long.Enough.To.Be.Cut.In.Lists.";
    const std::string names[] = {common + "Alpha.Keylogger.Edition", common + "Omega.Dialer.Edition"};
    ASSERT_EQ(common.size(), 68u);
    for (const std::string& name : names) Quarantined("C:\\Program Files\\Vantrell\\Quarantine\\" + name);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(user.Press("main", "Settings"));
    ASSERT_TRUE(user.Press("main", "Quarantine"));
    std::vector<QImage> tips;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        QPoint row;
        ASSERT_TRUE(user.Until([&] { return user.Where("main", name, row); }, "the row of " + name));
        const QRect under = UnderRow(row);
        ASSERT_TRUE(e2e::XDoRun(screen, "mousemove " + std::to_string(row.x()) + " " + std::to_string(row.y())).code == 0);
        QImage picture;
        ASSERT_TRUE(user.Until([&] {
            picture = e2e::ScreenMemory(screen);
            return Navy(picture, under) > 2000;
        }, "the tip of the whole name under the row"));
        picture.save(QString::fromStdString((SnapFolder() / ("e2e-quarantine-tip-" + std::to_string(tips.size()) + ".png")).string()));
        tips.push_back(picture.copy(under));
    }
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_NE(tips[0], tips[1]) << "the two names' tips look the same";

    // Away from the list, the tip goes.
    ASSERT_TRUE(e2e::XDoRun(screen, "mousemove 5 5").code == 0);
    QPoint row;
    ASSERT_TRUE(user.Where("main", names[1], row));
    EXPECT_TRUE(user.Until([&] { return Navy(e2e::ScreenMemory(screen), UnderRow(row)) == 0; }, "the tip gone"));
    Quit();
}

}  // namespace
}  // namespace vantrell::test
