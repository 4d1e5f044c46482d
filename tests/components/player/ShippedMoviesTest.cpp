// The main movie as a user meets it: every page with the same title, tab strip and button row,
// and a keyboard that reaches every control in reading order with a visible focus.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "components/player/QuickPlayer.h"
#include "components/qtui/HostedWindow.h"
#include "components/qtui/UiLoop.h"
#include "program/app/QtMovieContract.h"
#include "tests/components/popups/PopupsFixture.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TestMachine.h"

namespace vantrell::player {
namespace {

namespace fs = std::filesystem;

// A page is reached by two gotos, first the root frame and then the largForm frame. Only Settings
// uses root frame 1, and the tests below reach pages by their index in kPages.
struct Page {
    const char* name;
    int rootFrame;
    int largFrame;
};
const Page kPages[] = {{"Home", 0, 0},      {"Results", 0, 60}, {"Scan", 0, 75},     {"Alerts", 0, 94},
                       {"Settings", 1, 100}, {"Tools", 0, 110},  {"Privacy", 0, 115}, {"About", 0, 118}};

class ShippedMoviesTest : public ::testing::Test {
protected:
    // The order matters here. The software renderer is set before any Quick window exists. The
    // resources go into the test machine, and the movie contract is shown to the player, before
    // Main loads. Focus and activation go to the shown form so that key clicks reach the movie.
    // Sent commands are kept as "command|argument".
    void SetUp() override {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        test::QtTestApp();
        ui::AttachMessageQueue();
        test::InstallResources(machine);
        form = std::make_unique<QWidget>();
        form->resize(640, 420);
        hosted = std::make_unique<ui::HostedWindow>(form.get(), "VantrellTestForm", 0, "Form");
        player = std::make_unique<QuickPlayer>(form.get(), hosted->Hwnd());
        player->Widget()->resize(640, 420);
        shell::ShowMovieContract(*player);
        ASSERT_TRUE(player->LoadMovie(0, "C:\\Program Files\\Vantrell\\Main.swf")) << player->Error().toStdString();
        player->SetFSCommandHandler([this](const std::string& c, const std::string& a) { sent.push_back(c + "|" + a); });
        form->show();
        player->Widget()->setFocus();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Settle();
    }
    void TearDown() override {
        player.reset();
        hosted.reset();
        form.reset();
    }
    // Flushes pending variables, then runs five rounds of Qt events and message pumping, so that
    // frame changes, loaders and bindings have settled before a test reads the scene.
    void Settle() {
        player->Flush();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            ui::PumpMessages();
        }
    }
    // Goes to the root frame first and then to the largForm frame, matching the pair of frames
    // given for each page.
    void Show(const Page& page) {
        player->TGotoFrame("_root", page.rootFrame);
        player->TGotoFrame("_root.largForm", page.largFrame);
        Settle();
    }
    QQuickItem* Root() { return player->Widget()->rootObject(); }
    QQuickItem* Find(const char* name) {
        // The first visible one: pages are made and dropped as the frames change.
        for (QQuickItem* item : Root()->findChildren<QQuickItem*>(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    // Maps an item's own bounds into root coordinates, so places can be compared across pages
    // whatever the nesting.
    QRectF Place(QQuickItem* item) { return item->mapRectToItem(Root(), QRectF(0, 0, item->width(), item->height())); }
    // Every key is followed by Settle, so callers read the scene after the key has taken effect.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->windowHandle(), Qt::Key(key), modifiers);
        Settle();
    }
    // Null when no Quick item has the keyboard.
    QQuickItem* Focused() { return player->Widget()->quickWindow()->activeFocusItem(); }
    // The controls Tab visits from the movie itself until it comes round again; `ringless` gets
    // those that showed no ring while they had the keyboard.
    std::vector<QQuickItem*> TabCycle(Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                                      std::vector<QQuickItem*>* ringless = nullptr) {
        // Starts from the root so that the first Tab lands on the movie's first control. The loop
        // ends when focus leaves the Quick scene or comes back to the first control seen. The
        // limit of 80 Tabs bounds a cycle that never closes.
        Root()->forceActiveFocus();
        std::vector<QQuickItem*> seen;
        for (int i = 0; i < 80; ++i) {
            Key(Qt::Key_Tab, modifiers);
            QQuickItem* item = Focused();
            if (item == nullptr || (!seen.empty() && item == seen.front())) break;
            seen.push_back(item);
            if (ringless != nullptr && !RingShown(item)) ringless->push_back(item);
        }
        return seen;
    }
    // A ring of the control itself, or of a part of it (the tab strip rings its current tab).
    static bool RingShown(QQuickItem* item) {
        // Searches only the descendants, never the item itself, for a visible item named
        // focusRing.
        for (QQuickItem* child : item->childItems())
            if ((child->objectName() == "focusRing" && child->isVisible()) || RingShown(child)) return true;
        return false;
    }
    QQuickItem* Labelled(const char* label) {
        for (QQuickItem* item : Root()->findChildren<QQuickItem*>())
            if (item->isVisible() && item->property("label").toString() == label) return item;
        return nullptr;
    }
    // Tabs from the root until the target has the keyboard or 80 keys have gone. It returns
    // whatever has focus, so callers assert that it equals the target.
    QQuickItem* FocusOn(QQuickItem* target) {
        Root()->forceActiveFocus();
        for (int i = 0; i < 80 && Focused() != target; ++i) Key(Qt::Key_Tab);
        return Focused();
    }
    // Pictures go to snaps under $VANTRELL_BUILD, or under the working folder when that is unset.
    void Snap(const std::string& name) {
        const char* build = std::getenv("VANTRELL_BUILD");
        const fs::path folder = fs::path(build != nullptr ? build : ".") / "snaps";
        fs::create_directories(folder);
        EXPECT_TRUE(player->Widget()->grabFramebuffer().save(QString::fromStdString((folder / (name + ".png")).string()), "PNG"));
    }

    test::TestMachine machine;
    std::unique_ptr<QWidget> form;
    std::unique_ptr<ui::HostedWindow> hosted;
    std::unique_ptr<QuickPlayer> player;
    std::vector<std::string> sent;
};

// The first page that shows each part fixes its place. The title's top-left and the strip's whole
// rectangle must match on every page, and the button row's right and bottom edges must match on
// pages at root frame 0. A page without a title is reported and skipped.
TEST_F(ShippedMoviesTest, EveryPageHasTheTitleTabStripAndButtonRowInOnePlace) {
    player->SetVariable("_root.Version", "1.0.0.0");
    player->SetVariable("_root.DefFile_N", "December 15,2026");
    player->SetVariable("_root.DefVersion_N", "2026.12.15");
    player->SetVariable("_root.WindowsVersion", "Windows XP (5.1, build 2600), Service Pack 2");
    std::optional<QRectF> title, strip;
    std::optional<qreal> rowRight, rowBottom;
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        Show(page);
        Snap(std::string("page-") + page.name);
        QQuickItem* t = Find("pageTitle");
        if (t == nullptr) {
            ADD_FAILURE() << "no title";
            continue;
        }
        if (!title) title = Place(t);
        EXPECT_EQ(Place(t).topLeft(), title->topLeft());
        if (QQuickItem* s = Find("tabStrip")) {
            if (!strip) strip = Place(s);
            EXPECT_EQ(Place(s), *strip);
        }
        if (QQuickItem* r = Find("buttonRow")) {
            // A page's own row; the settings sheets keep theirs inside the sheet's frame.
            if (!rowRight) rowRight = Place(r).right(), rowBottom = Place(r).bottom();
            if (page.rootFrame == 0) {
                EXPECT_EQ(Place(r).right(), *rowRight);
                EXPECT_EQ(Place(r).bottom(), *rowBottom);
            }
        }
    }
    // At least one page must have shown a strip and a button row.
    ASSERT_TRUE(strip.has_value());
    ASSERT_TRUE(rowRight.has_value());
}

// Tab goes through the navigation, then through the page from top to bottom and left to right,
// each control with its ring; Shift+Tab goes the same way back.
TEST_F(ShippedMoviesTest, TabReachesEveryControlInReadingOrderWithAVisibleFocus) {
    // Two tool names, so the Tools page has list rows to visit.
    player->SetVariable("_root.NumberOfToolItems", "2");
    player->SetVariable("_root.NamesOfToolItems0", "ctfmon.exe");
    player->SetVariable("_root.NamesOfToolItems1", "helper.exe");
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.name);
        Show(page);
        std::vector<QQuickItem*> ringless;
        const auto forward = TabCycle(Qt::NoModifier, &ringless);
        for (QQuickItem* item : ringless) ADD_FAILURE() << "no ring: " << item->metaObject()->className();
        ASSERT_GE(forward.size(), 9u);  // the nine navigation buttons, then the page's controls
        bool inPage = false;
        QRectF previous;
        for (QQuickItem* item : forward) {
            const QRectF place = Place(item);
            SCOPED_TRACE(item->metaObject()->className() + std::string(" at ") + std::to_string(int(place.x())) + "," +
                         std::to_string(int(place.y())));
            EXPECT_TRUE(item->isVisible());
            // The navigation lies left of x 150 and the page from there on. Once a page control
            // has been reached, no navigation control may follow.
            const bool pageItem = place.left() >= 150;
            EXPECT_TRUE(pageItem || !inPage) << "back to the navigation";
            // Never wholly above the control before it on the page.
            if (pageItem && inPage) {
                // Allows the next control to sit to the right on the same line, while ruling out a
                // jump upwards.
                EXPECT_GE(place.bottom(), previous.top());
            }
            inPage = inPage || pageItem;
            previous = place;
        }
        // About is the one page with no controls of its own.
        EXPECT_EQ(inPage, std::string(page.name) != "About");
        auto backward = TabCycle(Qt::ShiftModifier);
        ASSERT_FALSE(backward.empty());
        // Backwards from the movie starts at the last control: the same cycle reversed.
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward);
    }
}

// Past the movie's last control Tab goes on to the window's other controls (the results grid
// where the movie offers its slot) and from there back to the movie's first.
TEST_F(ShippedMoviesTest, TabGoesOnToTheWindowsOtherControlsAndBack) {
    Show(kPages[1]);  // Results
    const auto cycle = TabCycle();
    ASSERT_GE(cycle.size(), 2u);
    // gridSlot is the rectangle the Results page leaves for another control of the window. A line
    // edit placed there becomes the next widget after the movie in the form's Tab order.
    const QRect slot = Root()->property("gridSlot").toRectF().toRect();
    ASSERT_FALSE(slot.isEmpty());
    auto* beside = new QLineEdit(form.get());
    beside->setGeometry(slot);
    beside->show();
    // From the movie's last control, Tab goes to the line edit, and Tab again comes back to the
    // movie's first control. Backtab retraces both steps.
    cycle.back()->forceActiveFocus();
    Key(Qt::Key_Tab);
    EXPECT_TRUE(beside->hasFocus());
    Key(Qt::Key_Tab);
    EXPECT_TRUE(player->Widget()->hasFocus());
    EXPECT_EQ(Focused(), cycle.front());
    Key(Qt::Key_Backtab);
    EXPECT_TRUE(beside->hasFocus());
    Key(Qt::Key_Backtab);
    EXPECT_EQ(Focused(), cycle.back());
}

TEST_F(ShippedMoviesTest, SpaceTogglesReturnPressesAndArrowsMoveTabsAndRows) {
    Show(kPages[4]);  // Settings
    // Space toggles the checkbox, and a second Space restores it.
    QQuickItem* cookies = Labelled("Cookies");
    ASSERT_NE(cookies, nullptr);
    ASSERT_EQ(FocusOn(cookies), cookies);
    Snap("focus-checkbox");
    const bool before = cookies->property("checked").toBool();
    Key(Qt::Key_Space);
    EXPECT_NE(cookies->property("checked").toBool(), before);
    Key(Qt::Key_Space);
    EXPECT_EQ(cookies->property("checked").toBool(), before);
    // A click gives the box the keyboard without a ring; the next key shows the ring.
    Key(Qt::Key_Tab);
    // The Tab before this moved the keyboard away, so the click both focuses the box and toggles
    // it. The Space afterwards toggles it back to its first state.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, Place(cookies).center().toPoint());
    Settle();
    EXPECT_EQ(Focused(), cookies);
    EXPECT_NE(cookies->property("checked").toBool(), before);
    EXPECT_FALSE(RingShown(cookies));
    Key(Qt::Key_Space);
    EXPECT_TRUE(RingShown(cookies));
    EXPECT_EQ(cookies->property("checked").toBool(), before);
    QQuickItem* save = Labelled("Save");
    ASSERT_EQ(FocusOn(save), save);
    sent.clear();
    // Return on Save sends exactly one command; only its name, the part before the "|", is
    // checked.
    Key(Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, sent[0].find('|')), "IDC_FS_VantrellOptions");

    QQuickItem* strip = Find("tabStrip");
    ASSERT_EQ(FocusOn(strip), strip);
    // Right and Left move the strip's current tab between 0 and 1.
    Key(Qt::Key_Right);
    EXPECT_EQ(strip->property("current").toInt(), 1);
    Key(Qt::Key_Left);
    EXPECT_EQ(strip->property("current").toInt(), 0);

    // A list: Down chooses rows, Return opens the chosen one.
    player->SetVariable("_root.NumberOfToolItems", "2");
    player->SetVariable("_root.NamesOfToolItems0", "ctfmon.exe");
    player->SetVariable("_root.NamesOfToolItems1", "helper.exe");
    Show(kPages[5]);  // Tools
    // The tools list is found by its twoLines property, keeping the last visible match. Its rows
    // arrive through variables, so the wait allows up to 5 seconds for both names.
    QQuickItem* list = nullptr;
    for (QQuickItem* item : Root()->findChildren<QQuickItem*>())
        if (item->isVisible() && item->property("twoLines").toBool()) list = item;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("items").toList().size() == 2; }, 5000));
    ASSERT_EQ(FocusOn(list), list);
    // Two Downs leave row 1 chosen, and Return sends ShowToolTip with that row's index as its
    // argument.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(list->property("current").toInt(), 1);
    Snap("focus-list");
    sent.clear();
    Key(Qt::Key_Return);
    EXPECT_EQ(sent, std::vector<std::string>{"IDC_FS_ShowToolTip|1"});
}

TEST_F(ShippedMoviesTest, TimeFieldsTakeTypedDigitsWithinTheirRangeAndShowTwoDigits) {
    // Sets a daily schedule at 3:03. Tab 4 of the settings page holds the hour and minute fields,
    // which show two digits.
    player->SetVariable("_root.TypeOfSchedule", "Daily");
    player->SetVariable("_root.CurrentHour", "3");
    player->SetVariable("_root.CurrentMinute", "3");
    Show(kPages[4]);
    Root()->findChild<QObject*>("settingsPage")->setProperty("tab", 4);
    Settle();
    std::vector<QQuickItem*> fields;
    for (QQuickItem* item : Root()->findChildren<QQuickItem*>("timeInput"))
        if (item->isVisible()) fields.push_back(item);
    ASSERT_EQ(fields.size(), 2u);  // hour and minute
    Snap("settings-schedule-typed");
    EXPECT_EQ(fields[0]->property("text").toString(), "03");
    EXPECT_EQ(fields[1]->property("text").toString(), "03");
    // The digits are typed and then Tab commits them. A minute past 59 and an hour of 0 both leave
    // the earlier value, and a single 7 is shown as 07.
    const struct {
        int field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1, "59", "59"}, {1, "75", "59"},  // past the last minute: the value stays
        {0, "11", "11"}, {0, "0", "11"},   // no hour 0
        {0, "7", "07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(FocusOn(fields[c.field]), fields[c.field]);
        for (const char* digit = c.typed; *digit != 0; ++digit) Key(Qt::Key_0 + (*digit - '0'));
        Key(Qt::Key_Tab);
        EXPECT_EQ(fields[c.field]->property("text").toString(), c.shown);
    }
    ASSERT_EQ(FocusOn(fields[1]), fields[1]);
    // The minute wraps: Up from 59 gives 00, and two Downs from 00 give 59 and then 58.
    Key(Qt::Key_Up);
    EXPECT_EQ(fields[1]->property("text").toString(), "00");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(fields[1]->property("text").toString(), "58");
    sent.clear();
    QQuickItem* save = nullptr;
    // Takes the last saveSchedule item found, whether visible or not.
    for (QQuickItem* item : Root()->findChildren<QQuickItem*>("saveSchedule")) save = item;
    ASSERT_EQ(FocusOn(save), save);
    Key(Qt::Key_Return);
    ASSERT_EQ(sent.size(), 1u);
    // Hour 7 and minute 58, the last values set, are the fourth and fifth fields of the sent
    // argument.
    EXPECT_EQ(sent[0], "IDC_FS_SaveScheduleOptions|Daily,Monday,1,7,58,true,false");
}

}  // namespace
}  // namespace vantrell::player
