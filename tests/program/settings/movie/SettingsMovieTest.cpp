// The settings and alerts pages of the main movie on the Qt Quick player, fed by the settings
// model and answered by the settings page form: what the page shows and what its buttons send.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>

#include "components/player/QuickPlayer.h"
#include "program/app/QtMovieContract.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "program/settings/frmSettings.h"
#include "program/shell/MovieContract.h"
#include "tests/program/settings/SettingsFixture.h"
#include "program/engine/ComToolEngine.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::test {
namespace {

namespace fs = std::filesystem;

// Runs the real main movie in a Quick player on a hosted Qt form, with the movie's resource files
// copied into the test machine and the player's commands passed to a live settings page form.
class SettingsMovieTest : public SettingsTest {
protected:
    // The movie files are written into the test machine before LoadMovie reads Main.swf from
    // kAppFolder, and the model and page are built only after the movie has loaded.
    void SetUp() override {
        QtTestApp();
        ui::AttachMessageQueue();
        SettingsTest::SetUp();
        const fs::path movies = fs::path(VANTRELL_SOURCE_DIR) / "resources" / "movies";
        // Each regular file under resources/movies is copied to the same relative path under
        // kAppFolder; for example img/a.png becomes kAppFolder\img\a.png.
        for (const auto& entry : fs::recursive_directory_iterator(movies)) {
            if (!entry.is_regular_file()) continue;
            std::string windows = std::string(kAppFolder) + "\\" + fs::relative(entry.path(), movies).string();
            // On POSIX, relative().string() gives forward slashes, and every one is turned into a
            // backslash to fit the Windows-style paths of the test machine.
            std::replace(windows.begin(), windows.end(), '/', '\\');
            // Opened in binary mode so the bytes are copied as they are.
            std::ifstream in(entry.path(), std::ios::binary);
            m.WriteFile(windows, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        form = std::make_unique<QWidget>();
        form->resize(640, 420);
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        player = std::make_unique<player::QuickPlayer>(form.get(), hosted->Hwnd());
        // Kept the same size as the form, so snapshots and pixel positions cover the whole form.
        player->Widget()->resize(640, 420);
        form->show();
        shell::ShowMovieContract(*player);
        // ASSERT inside SetUp ends the test here, and the message carries the player's own error
        // text.
        ASSERT_TRUE(player->LoadMovie(0, std::string(kAppFolder) + "\\Main.swf")) << player->Error().toStdString();

        // The model built next reaches this movie through settingsHost.
        settingsHost.movie = player.get();
        model = std::make_unique<settings::modSettings>(engine, settingsHost, false);
        model->LoadSettings(true);
        page = std::make_unique<settings::frmSettings>(*model, pageHost, tools);
        // Every command is recorded in sent as "command|args". Only those whose names contain none
        // of Allowed, Blocked or ClearAll_ are handed to the page form; the rest are recorded
        // only.
        player->SetFSCommandHandler([this](const std::string& c, const std::string& a) {
            sent.push_back(c + "|" + a);
            if (c.find("Allowed") == std::string::npos && c.find("Blocked") == std::string::npos &&
                c.find("ClearAll_") == std::string::npos)
                page->ParseFSCommand(c, a);
        });
        Settle();
    }
    // Released in the reverse order of building: the page before the model it was built on, and
    // the player before the window handle and form it was given.
    void TearDown() override {
        page.reset();
        model.reset();
        player.reset();
        hosted.reset();
        form.reset();
        SettingsTest::TearDown();
    }
    // Flushes the player, then runs five rounds of Qt events and UI messages, so that work queued
    // by one side can reach the other before the caller checks.
    void Settle() {
        player->Flush();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            ui::PumpMessages();
        }
    }
    // Searches the QML scene by objectName and returns null when no object has that name.
    QObject* Find(const char* name) { return player->Widget()->rootObject()->findChild<QObject*>(name); }
    // A failed ASSERT here returns only from this helper. Settling after the click lets the
    // commands reach sent and the model before the caller looks at them.
    void Click(const char* button) {
        QObject* item = Find(button);
        ASSERT_NE(item, nullptr) << button;
        QMetaObject::invokeMethod(item, "clicked");
        Settle();
    }
    // A picture of the movie under the build folder's snaps/.
    void Snap(const std::string& name) {
        const char* build = std::getenv("VANTRELL_BUILD");
        // VANTRELL_BUILD if it is set, otherwise the current directory.
        const fs::path folder = fs::path(build != nullptr ? build : ".") / "snaps";
        fs::create_directories(folder);
        const QImage image = player->Widget()->grabFramebuffer();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string())));
    }

    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    std::unique_ptr<player::QuickPlayer> player;
    FakePageHost pageHost;
    engine_client::ComToolEngine tools;
    std::unique_ptr<settings::frmSettings> page;
    // Declared after pageHost, so it binds to a member that has already been built; it holds the
    // messages the page shows through its host.
    std::vector<std::string>& boxes = pageHost.messages;
    // Cleared before each Save, so its front is the first command that Save sent.
    std::vector<std::string> sent;
};

TEST_F(SettingsMovieTest, EverySectionShowsTheSettingsAndSavesWhatItShows) {
    // A quarantined entry and a two-line ignore list, so those tabs have rows to show.
    m.WriteFile(std::string(kAppFolder) + "\\Quarantine\\Trojan.Agent\\Trojan.Agent", "archive");
    m.WriteFile(std::string(kAppFolder) + "\\IgList.lst", std::string("Adware.Cool\x0E") + "Low\r\nSpy.Keylog\x0EHigh\r\n");
    model->Settings().ScheduleType = 3;
    model->Settings().DayName = "Wednesday";
    model->Settings().Hour = 9;
    model->Settings().Minute = 30;
    // The schedule Save below expects these back as Weekly, Wednesday, 9 and 30.
    model->SetSettingsIntoFlash();
    player->TGotoFrame("_root", 1);
    Settle();
    QObject* settingsPage = Find("settingsPage");
    ASSERT_NE(settingsPage, nullptr);
    const char* tabs[] = {"scan", "general", "shields", "update", "schedule", "quarantine", "ignored"};
    // Tab indexes 0 to 6 match the names; for example tab 4 is saved as settings-schedule.png.
    for (int tab = 0; tab < 7; ++tab) {
        settingsPage->setProperty("tab", tab);
        Settle();
        Snap(std::string("settings-") + tabs[tab]);
    }

    // Each section's Save sends the values it shows, in the order the page form reads them.
    const struct {
        const char* button;
        const char* variable;  // switched off in the movie first
        const char* command;
        std::function<bool(const ProgramSettingsRecord&)> check;
    } saves[] = {
        {"saveScan", "SC", "IDC_FS_VantrellOptions|false,false,true,false,true,true,false,true",
         [](const auto& s) { return !s.IsScanCookies && s.IsScanMemory; }},
        {"saveGeneral", "ASLF", "IDC_FS_SaveGeneralOptions |false,false,true,false,false",
         [](const auto& s) { return !s.IsSaveLogs && s.IsAddToStartup; }},
        {"saveShields", "HS", "IDC_FS_SaveSystemShields |false,true,false,true,true,true,true,true,false,true",
         [](const auto& s) { return !s.IsHostsShieldEnabled && s.IsBHOShieldEnabled; }},
        {"saveUpdate", "", "IDC_FS_SaveLiveUpdate|true,false,false,12,0,true,false",
         [](const auto& s) { return s.IsUpdateManual && s.UpdateTimeHour == 12; }},
        {"saveSchedule", "", "IDC_FS_SaveScheduleOptions|Weekly,Wednesday,1,9,30,true,false",
         [](const auto& s) { return s.ScheduleType == 3 && s.DayName == "Wednesday" && s.Minute == 30; }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.button);
        // When a variable is named, it is switched off first; "SC" set to "0" shows up as the
        // false values in the scan command and as IsScanCookies being off. Update and schedule
        // send what they already show.
        if (*save.variable) player->SetVariable(std::string("_root.") + save.variable, "0");
        Settle();
        sent.clear();
        Click(save.button);
        ASSERT_FALSE(sent.empty());
        // Compared exactly, including the blank before the bar in three of the commands.
        EXPECT_EQ(sent.front(), save.command);
        EXPECT_TRUE(save.check(model->Settings()));
    }
    // The hosts shield switched off before its Save reached the stored setting as well as the
    // model.
    EXPECT_EQ(Stored("\\System Shields", "Is Hosts Shield Enabled"), "False");
    // Five messages in all for the five Saves.
    EXPECT_EQ(boxes.size(), 5u);
}

// Every switch of the settings table, turned over alone on the page and saved by its section's
// Save, reaches its own setting and leaves the others of its section as they were.
TEST_F(SettingsMovieTest, EverySwitchOfThePageReachesItsOwnSetting) {
    using R = ProgramSettingsRecord;
    // A row whose command has no entry here fails the test below, so every command that has
    // switches needs a Save button.
    const std::map<std::string, const char*> saves = {{shell::movie::command::VantrellOptions, "saveScan"},
                                                      {shell::movie::command::SaveGeneralOptions, "saveGeneral"},
                                                      {shell::movie::command::SaveSystemShields, "saveShields"}};
    // Reads the row's pointer to a bool member; std::get throws bad_variant_access if a row holds
    // anything else.
    const auto field = [](const settings::SettingRow* row) { return std::get<bool R::*>(row->field); };
    player->TGotoFrame("_root", 1);
    for (const auto& row : settings::SettingsTable()) {
        // Rows with no page command are not on the page.
        if (row.page.command == nullptr) continue;
        SCOPED_TRACE(std::string(row.name) + " " + row.page.variable);
        const auto save = saves.find(row.page.command);
        ASSERT_NE(save, saves.end()) << "no Save for " << row.page.command;
        // The movie is refreshed from the model for every row, so the switch flipped for the
        // previous row does not carry over.
        model->SetSettingsIntoFlash();
        Settle();
        const R before = model->Settings();
        const bool was = before.*field(&row);
        // For example, a setting that was true gets "0", and after the Save the model must hold
        // false.
        player->SetVariable(row.page.variable, was ? "0" : "1");
        Settle();
        Click(save->second);
        const R& after = model->Settings();
        EXPECT_EQ(after.*field(&row), !was);
        // Every other switch that the same Save sends must keep the value it had before.
        for (const settings::SettingRow* other : settings::PageSwitches(row.page.command)) {
            if (other == &row) continue;
            EXPECT_EQ(after.*field(other), before.*field(other)) << other->name;
        }
    }
}

TEST_F(SettingsMovieTest, TheAlertsPageListsAllowedAndBlockedChanges) {
    // The second line carries a name wrapped in <b> tags between its number and its path.
    m.WriteFile(std::string(kAppFolder) + "\\AList.lst",
                "2|C:\\Program Files\\Tool\\tool.exe\r\n14|<b>Search Helper</b>|C:\\WINDOWS\\system32\\helper.dll\r\n"
                "13|127.0.0.1 www.example.com\r\n");
    m.WriteFile(std::string(kAppFolder) + "\\BList.lst", "10|http://search.example.com/\r\n");
    model->SetSettingsIntoFlash();
    player->TGotoFrame("_root.largForm", 94);
    Settle();
    QObject* alertsPage = Find("alertsPage");
    ASSERT_NE(alertsPage, nullptr);
    Snap("alerts-allowed");
    alertsPage->setProperty("tab", 1);
    Settle();
    Snap("alerts-blocked");
    // The second allowed line reaches this variable as its name, without the tags, joined to its
    // path by a comma.
    EXPECT_EQ(player->GetVariable("_root.NamesOfAllowedItems1"), "Search Helper,C:\\WINDOWS\\system32\\helper.dll");
}

// A list longer than its box shows a bar beside its rows, in the look of the message box's text:
// a thumb in the muted colour on a rail in the lines' colour. A short one shows none. Each of the
// allowed, blocked, quarantined and ignored lists, filled from its own file.
TEST_F(SettingsMovieTest, EveryListLongerThanItsBoxShowsAScrollBar) {
    const std::string app = kAppFolder;
    // Writes count lines of format plus index; with count 3 the lines end in 0, 1 and 2.
    const auto file = [&](const char* name, const std::string& format, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += format + std::to_string(i) + "\r\n";
        m.WriteFile(app + "\\" + name, text);
    };
    // The page on screen: one left before waits for its deletion.
    const auto shownPage = [&](const char* name, int tab) {
        // Only visible pages get the tab, so a page still waiting for deletion is left alone.
        for (QQuickItem* page : player->Widget()->rootObject()->findChildren<QQuickItem*>(name))
            if (page->isVisible()) page->setProperty("tab", tab);
    };
    const auto alerts = [&](int tab) {
        // Goes to frame 0 of _root first, then to frame 94 of largForm, which shows the alerts
        // page.
        player->TGotoFrame("_root", 0);
        player->TGotoFrame("_root.largForm", 94);
        Settle();
        shownPage("alertsPage", tab);
    };
    const auto settings = [&](int tab) {
        player->TGotoFrame("_root", 1);
        Settle();
        shownPage("settingsPage", tab);
    };
    const struct {
        const char* list;
        std::function<void(int)> fill;
        std::function<void()> show;
    } lists[] = {
        {"allowed", [&](int n) { file("AList.lst", "2|C:\\Tools\\tool.exe ", n); }, [&] { alerts(0); }},
        {"blocked", [&](int n) { file("BList.lst", "10|http://search.example.com/", n); }, [&] { alerts(1); }},
        {"quarantined",
         [&](int n) {
             // One quarantine folder per index, written by the shared helper.
             for (int i = 0; i < n; ++i) WriteQuarantineEntry(m, app + "\\Quarantine\\Trojan.Agent" + std::to_string(i));
         },
         [&] { settings(5); }},
        {"ignored", [&](int n) { file("IgList.lst", "Adware.Cool\x0eLow ", n); }, [&] { settings(6); }},
    };
    // The summed difference over the three channels may be at most 24; a pixel off by 8 in each
    // channel passes, while one off by 9 in each fails.
    const auto near = [](QRgb pixel, QRgb want) {
        return std::abs(qRed(pixel) - qRed(want)) + std::abs(qGreen(pixel) - qGreen(want)) + std::abs(qBlue(pixel) - qBlue(want)) <= 24;
    };
    // Each list is written fresh for each count; 3 rows are expected to fit the box and 40 rows
    // not to.
    for (const int count : {3, 40}) {
        for (const auto& list : lists) {
            SCOPED_TRACE(std::string(list.list) + " " + std::to_string(count));
            list.fill(count);
            model->SetSettingsIntoFlash();
            list.show();
            Settle();
            // The lists lay their rows out as the movie is drawn.
            player->Widget()->grabFramebuffer();
            Settle();
            std::vector<QQuickItem*> shown;
            // Only visible bars are counted, so a bar on a hidden page cannot stand in for the bar
            // being checked.
            for (QQuickItem* bar : player->Widget()->rootObject()->findChildren<QQuickItem*>("listScrollBar"))
                if (bar->isVisible()) shown.push_back(bar);
            if (count == 3) {
                EXPECT_TRUE(shown.empty()) << "a bar beside a list that fits its box";
                continue;
            }
            ASSERT_EQ(shown.size(), 1u) << "no bar beside the long list";
            QQuickItem* bar = shown.front();
            ASSERT_FALSE(bar->childItems().isEmpty());
            // The bar's first child item is taken to be the thumb.
            const QQuickItem* thumb = bar->childItems().front();
            EXPECT_LT(thumb->height(), bar->height() / 2) << "the thumb tells how much of the list shows";
            const QImage picture = player->Widget()->grabFramebuffer();
            const QPointF onThumb = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
            // A point 4 pixels above the bar's bottom edge, which is expected to show the rail
            // colour.
            const QPointF onRail = bar->mapToScene(QPointF(bar->width() / 2, bar->height() - 4));
            EXPECT_TRUE(near(picture.pixel(onThumb.toPoint()), qRgb(0x5e, 0x6f, 0x7f))) << "the thumb is not drawn";
            EXPECT_TRUE(near(picture.pixel(onRail.toPoint()), qRgb(0xd7, 0xe0, 0xe8))) << "the rail is not drawn";
            // The snapshot is taken only for the long lists; the short ones stop at the check
            // above.
            Snap(std::string("long-list-") + list.list);
        }
    }
}

// Names and descriptions come from definitions and the registry: markup in them is shown as
// it stands, never read (an <img> would load a link).
TEST_F(SettingsMovieTest, NoPageReadsMarkupInWhatItShows) {
    const std::string markup = "<b>Bold</b><img src=\"http://example.invalid/x.png\">";
    // The same markup goes into every variable that these pages show as text.
    for (const char* name : {"_root.ThreatName", "_root.ThreatDescription", "_root.title", "_root.message"})
        player->SetVariable(name, markup);
    player->SetVariable("_root.resultmsg", "1");
    // Each frame of largForm shows a different page, and each one is checked with the markup in
    // place.
    for (int frame : {0, 60, 75, 94, 100, 110, 115, 118}) {
        player->TGotoFrame("_root.largForm", frame);
        Settle();
        const auto texts = player->Widget()->rootObject()->findChildren<QQuickItem*>();
        int seen = 0;
        for (QQuickItem* item : texts) {
            // Only Text items are checked, since only they have a textFormat.
            if (!item->inherits("QQuickText")) continue;
            ++seen;
            // In Qt Quick, textFormat 0 is plain text, which shows tags as characters instead of
            // reading them.
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << "frame " << frame << ": " << item->property("text").toString().toStdString();
        }
        // Each frame must show at least one text, so a frame that shows nothing cannot pass.
        EXPECT_GT(seen, 0) << frame;
    }
}

}  // namespace
}  // namespace vantrell::test
