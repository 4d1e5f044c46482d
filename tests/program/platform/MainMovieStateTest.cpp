// The main and scan movies on the Qt Quick player, fed as the program feeds them: what their
// buttons and boxes offer in each state (a button that can do nothing is disabled), whatever the
// program did before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "components/player/QuickPlayer.h"
#include "program/app/QtMovieContract.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "tests/components/popups/PopupsFixture.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {
namespace {

// Movies load as kFolder followed by a backslash and the movie's name.
constexpr const char* kFolder = kProgramFolder;

class MainMovieStateTest : public ::testing::Test {
protected:
    // Each test gets the app, this thread's queue, resources installed on the test machine, and a
    // shown 640 by 420 form hosted as a window for the player.
    void SetUp() override {
        QtTestApp();
        ui::AttachMessageQueue();
        InstallResources(m);
        form = std::make_unique<QWidget>();
        form->resize(640, 420);
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        form->show();
    }
    void TearDown() override {
        // The player is released before the hosted window and the form it was created with.
        player.reset();
        hosted.reset();
        form.reset();
    }
    // Each call replaces any earlier player and applies the movie contract before loading. A
    // failed load reports the player's error text.
    player::QuickPlayer& Load(const char* movie) {
        player = std::make_unique<player::QuickPlayer>(form.get(), hosted->Hwnd());
        player->Widget()->resize(640, 420);
        player->Widget()->show();
        shell::ShowMovieContract(*player);
        EXPECT_TRUE(player->LoadMovie(0, std::string(kFolder) + "\\" + movie)) << player->Error().toStdString();
        Settle();
        return *player;
    }
    void Settle() {
        // Flush, then five rounds of Qt events and native messages, so work queued by one round is
        // run by the next.
        player->Flush();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            ui::PumpMessages();
        }
    }
    // The main movie's settings page, shown.
    QQuickItem* SettingsPage(player::QuickPlayer& main) {
        main.TGotoFrame("_root", 1);
        Settle();
        return player->Widget()->rootObject()->findChild<QQuickItem*>("settingsPage");
    }
    // Runs the loop until `done` holds (a movie's own timers included), up to 10 s.
    bool SettleUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Settle();
            // The sleep lets a movie's own timers come due between settles.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    static void Walk(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
        // Walks depth first, a parent before its children, over every item, hidden ones included.
        visit(item);
        for (QQuickItem* child : item->childItems()) Walk(child, visit);
    }
    // The visible item showing `label` (a button's "label" property); nullptr when none.
    QQuickItem* Button(const QString& label) {
        QQuickItem* found = nullptr;
        Walk(player->Widget()->rootObject(), [&](QQuickItem* item) {
            // The first match in Walk's order wins, so of two visible items with one label the one
            // earlier in the tree is used.
            if (found == nullptr && item->isVisible() && item->property("label").toString() == label) found = item;
        });
        return found;
    }
    bool Enabled(const char* label) {
        QQuickItem* button = Button(QString::fromLatin1(label));
        // A missing button fails the check and counts as not enabled.
        EXPECT_NE(button, nullptr) << label;
        return button != nullptr && button->isEnabled();
    }
    QQuickItem* PageItem(const char* property) {
        QQuickItem* found = nullptr;
        Walk(player->Widget()->rootObject(), [&](QQuickItem* item) {
            // Finds the first item that has both the given property and a managers property; the
            // tools page is found this way by its selected property.
            if (found == nullptr && item->property(property).isValid() && item->property("managers").isValid()) found = item;
        });
        return found;
    }

    TestMachine m;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    std::unique_ptr<player::QuickPlayer> player;
};

TEST_F(MainMovieStateTest, TheAlertsPageOffersItsButtonsOnlyForWhatIsListedAndChosen) {
    player::QuickPlayer& main = Load("Main.swf");
    // Frame 94 of largForm is the alerts page; with nothing listed, all three buttons are off.
    main.TGotoFrame("_root.largForm", 94);
    Settle();
    for (const char* label : {"Details", "Remove", "Clear all"}) EXPECT_FALSE(Enabled(label)) << label;
    main.SetVariable("_root.NumberOfAllowedItems", "1");
    main.SetVariable("_root.NamesOfAllowedItems0", "C:\\one.exe");
    // RefreshAlerts makes the page read the count and names set just before it.
    main.SetVariable("_root.RefreshAlerts", "1");
    Settle();
    EXPECT_TRUE(Enabled("Clear all"));
    EXPECT_FALSE(Enabled("Details")) << "nothing is chosen yet";
    EXPECT_FALSE(Enabled("Remove"));
}

TEST_F(MainMovieStateTest, AToolsListThatChangesLeavesNothingChosenAndRemoveOff) {
    player::QuickPlayer& main = Load("Main.swf");
    std::vector<std::string> sent;
    main.SetFSCommandHandler([&](const std::string& command, const std::string&) { sent.push_back(command); });
    main.TGotoFrame("_root.largForm", 110);
    // Sets the count, each name and a path for each entry, then UpdateTollsList to make the page
    // reload.
    const auto list = [&](std::vector<std::string> names) {
        main.SetVariable("_root.NumberOfToolItems", std::to_string(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            main.SetVariable("_root.NamesOfToolItems" + std::to_string(i), names[i]);
            main.SetVariable("_root.ToolItemsDetails" + std::to_string(i), "C:\\" + names[i]);
        }
        main.SetVariable("_root.UpdateTollsList", "1");
    };
    list({"Vantrell", "ctfmon.exe"});
    QQuickItem* page = nullptr;
    // page is assigned inside the predicate, so the later checks use the item found.
    ASSERT_TRUE(SettleUntil([&] { return (page = PageItem("selected")) != nullptr; }));
    ASSERT_TRUE(SettleUntil([&] { return page->property("items").toList().size() == 2; }));
    // The page asks for its first manager once it shows; that clears any choice.
    ASSERT_TRUE(SettleUntil([&] { return std::count(sent.begin(), sent.end(), "IDC_FS_BHOManager") > 0; }));
    EXPECT_FALSE(Enabled("Remove"));
    page->setProperty("selected", 0);  // the user's choice
    Settle();
    EXPECT_TRUE(Enabled("Remove"));
    // The chosen entry removed: the list reloads with one entry, and nothing is chosen.
    list({"ctfmon.exe"});
    ASSERT_TRUE(SettleUntil([&] { return page->property("items").toList().size() == 1; }));
    // -1 is the value for no chosen row.
    EXPECT_EQ(page->property("selected").toInt(), -1);
    EXPECT_FALSE(Enabled("Remove"));
}

TEST_F(MainMovieStateTest, ResultsApplyNeedsResultsAndTheShieldsShowTheMemorySettingAsTheTrayDoes) {
    player::QuickPlayer& main = Load("Main.swf");
    main.TGotoFrame("_root.contents_mc.start_form_mc", 80);
    main.TGotoFrame("_root.largForm", 60);
    main.SetVariable("_root.ThreatName", "Vantrell.TestThreat");
    Settle();
    // With a threat name set, the apply button is on; clearing the name turns it off again.
    EXPECT_TRUE(Enabled("Apply actions"));
    main.SetVariable("_root.ThreatName", "");
    Settle();
    EXPECT_FALSE(Enabled("Apply actions")) << "cleared results have nothing to apply";

    // The memory shield's box on the settings page: greyed, and ticked while the setting is on.
    main.SetVariable("_root.EMAMPS", "1");
    QQuickItem* settings = SettingsPage(main);
    ASSERT_NE(settings, nullptr);
    // Tab 2 of the settings page holds the memory shield's box.
    settings->setProperty("tab", 2);
    Settle();
    QQuickItem* memory = Button("Memory processes");
    ASSERT_NE(memory, nullptr);
    // available false is the greyed state.
    EXPECT_FALSE(memory->property("available").toBool());
    bool ticked = false;
    Walk(memory, [&](QQuickItem* item) {
        // The tick is a visible text item showing U+2713 somewhere inside the box.
        if (item->property("text").toString() == QStringLiteral("\u2713") && item->isVisible()) ticked = true;
    });
    EXPECT_TRUE(ticked);
}

TEST_F(MainMovieStateTest, TheScanTrackIsFullOnceTheScanIsOver) {
    player::QuickPlayer& scan = Load("scan.swf");
    // Counts visible items that are 6 high inside a 6-high parent, exactly as wide as it and over
    // 100 wide: a fill that covers its whole track.
    const auto fullTracks = [&] {
        int full = 0;
        Walk(player->Widget()->rootObject(), [&](QQuickItem* item) {
            QQuickItem* parent = item->parentItem();
            if (item->isVisible() && parent != nullptr && item->height() == 6 && parent->height() == 6 &&
                item->width() == parent->width() && item->width() > 100)
                ++full;
        });
        return full;
    };
    // Frame 3 with a scanning title shows no full track; frame 0 with "Scan Finished" must show
    // exactly one.
    scan.TGotoFrame("_root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie", 3);
    scan.SetVariable("_root.ScanNowTitle", "Scanning Files and Folders");
    Settle();
    EXPECT_EQ(fullTracks(), 0);
    scan.TGotoFrame("_root.contents_mc.start_form_mc.scan_now_mc.ScanningMovie", 0);
    scan.SetVariable("_root.ScanNowTitle", "Scan Finished");
    Settle();
    EXPECT_EQ(fullTracks(), 1);
}

// Settings > Quarantine and Ignored: Remove sends the chosen entry and gives the choice up, so the
// next Remove waits for the user; Restore alike.
TEST_F(MainMovieStateTest, TheQuarantineAndIgnoreListsGiveUpTheChoiceOnRemove) {
    player::QuickPlayer& main = Load("Main.swf");
    std::vector<std::string> sent;
    // Each command is recorded as command|argument, so the argument sent can be compared as well.
    main.SetFSCommandHandler([&](const std::string& command, const std::string& arg) { sent.push_back(command + "|" + arg); });
    main.SetVariable("_root.NumberOfQuarantinedItems", "2");
    main.SetVariable("_root.NamesOfQuarantinedItems0", "Trojan.Agent");
    main.SetVariable("_root.NamesOfQuarantinedItems1", "Adware.Cool");
    main.SetVariable("_root.NumberOfIgnoredItems", "1");
    main.SetVariable("_root.NamesOfIgnoredItems0", "Spy.Keylog");
    main.SetVariable("_root.IgnoredItemsLevel0", "High");
    QQuickItem* settings = SettingsPage(main);
    ASSERT_NE(settings, nullptr);
    const struct {
        int tab;
        const char* button;
        const char* command;
    } cases[] = {{5, "Remove", "IDC_FS_RemoveQuarantined|Adware.Cool"},
                 {5, "Restore", "IDC_FS_Restore|Adware.Cool"},
                 {6, "Remove", "IDC_FS_Remove|Spy.Keylog,High"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        settings->setProperty("tab", c.tab);
        Settle();
        QQuickItem* rows = nullptr;
        Walk(settings, [&](QQuickItem* item) {
            if (rows == nullptr && item->isVisible() && item->property("current").isValid() && item->property("items").isValid())
                rows = item;
        });
        ASSERT_NE(rows, nullptr);
        EXPECT_FALSE(Enabled(c.button));
        // Chooses the last row: Adware.Cool on the quarantine tab and Spy.Keylog on the ignored
        // tab, whose argument adds its level after a comma.
        rows->setProperty("current", static_cast<int>(rows->property("items").toList().size()) - 1);
        Settle();
        ASSERT_TRUE(Enabled(c.button));
        sent.clear();
        // Invokes the button's clicked member directly, as a click would.
        QMetaObject::invokeMethod(Button(QString::fromLatin1(c.button)), "clicked");
        Settle();
        EXPECT_EQ(sent, (std::vector<std::string>{c.command}));
        EXPECT_EQ(rows->property("current").toInt(), -1);
        EXPECT_FALSE(Enabled(c.button));
    }
}

// An empty list offers nothing to remove ("Remove all" off, as the alerts page's "Clear all"), and
// every page's empty list says so in the same words.
TEST_F(MainMovieStateTest, EmptyListsSayTheSameAndOfferNoRemoveAll) {
    player::QuickPlayer& main = Load("Main.swf");
    const auto shows = [&](const QString& text) {
        bool found = false;
        Walk(player->Widget()->rootObject(), [&](QQuickItem* item) {
            if (item->isVisible() && item->inherits("QQuickText") && item->property("text").toString() == text) {
                // Shown only when every parent is.
                bool seen = true;
                for (QQuickItem* p = item; p != nullptr; p = p->parentItem()) seen = seen && p->isVisible();
                found = found || seen;
            }
        });
        return found;
    };
    const QString empty = QStringLiteral("The list is empty.");
    main.TGotoFrame("_root.largForm", 110);
    // A page reaches its empty text over several settles, so the check waits up to 10 s.
    ASSERT_TRUE(SettleUntil([&] { return shows(empty); })) << "the tools page";
    // The tools page must not use the other wording.
    EXPECT_FALSE(shows(QStringLiteral("Nothing is listed here.")));
    main.TGotoFrame("_root.largForm", 94);
    ASSERT_TRUE(SettleUntil([&] { return shows(empty); })) << "the alerts page";

    QQuickItem* settings = SettingsPage(main);
    ASSERT_NE(settings, nullptr);
    const struct {
        int tab;
        const char* count;
        const char* name;
    } lists[] = {{5, "_root.NumberOfQuarantinedItems", "_root.NamesOfQuarantinedItems0"},
                 {6, "_root.NumberOfIgnoredItems", "_root.NamesOfIgnoredItems0"}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.tab);
        // The count is set to 0 before switching tab, so the list shows empty when it appears.
        main.SetVariable(list.count, "0");
        settings->setProperty("tab", list.tab);
        Settle();
        EXPECT_TRUE(shows(empty));
        EXPECT_FALSE(Enabled("Remove all"));
        // The name comes first, then the count that makes the page show it.
        main.SetVariable(list.name, "Trojan.Agent");
        main.SetVariable(list.count, "1");
        Settle();
        EXPECT_FALSE(shows(empty));
        EXPECT_TRUE(Enabled("Remove all"));
    }
}

}  // namespace
}  // namespace vantrell::test
