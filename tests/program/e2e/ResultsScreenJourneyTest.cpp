// The results page as a person meets it on a real screen, by mouse (xdotool on the X server) and by
// keyboard: a double click on Proceed opens the results and applies nothing, the page opens with
// the keyboard on the grid's first row, a cleared page offers nothing to act on, the grid takes
// the page's width with its names whole and the product's colours, and the Done box shows its
// whole report. Pictures come from the server's screen memory.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>

#include "tests/program/e2e/MadeThreats.h"
#include "tests/program/e2e/UserRoad.h"
#include "tests/support/RegistrySteps.h"

namespace vantrell::test {
namespace {

// In the main window: the work area where pages and the scan movie lie, and a point of its
// button row's right end, where both the scan's Proceed and the results' "Apply actions" lie.
const QRect kWorkArea(150, 36, 490, 384);
const QPoint kLastButton(640 - 20 - 30, 420 - 16 - 14);

bool Near(QRgb pixel, QColor colour, int by = 6) {
    return std::abs(qRed(pixel) - colour.red()) <= by && std::abs(qGreen(pixel) - colour.green()) <= by &&
           std::abs(qBlue(pixel) - colour.blue()) <= by;
}

// How many pixels of `area` of the picture are near `colour`.
int Count(const QImage& picture, QRect area, QColor colour) {
    int hits = 0;
    area = area.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(picture.pixel(x, y), colour)) ++hits;
    return hits;
}

// The header of the grid in `area`: the line with most pixels of `colour`, its first and last
// such pixel and the x of each gap between (the sections' borders).
struct Band {
    int y = -1, left = 0, right = -1;
    std::vector<int> gaps;
};
Band HeaderBand(const QImage& picture, QRect area, QColor colour) {
    Band band;
    int most = 0;
    area = area.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int n = Count(picture, QRect(area.left(), y, area.width(), 1), colour);
        if (n > most) most = n, band.y = y;
    }
    if (band.y < 0) return band;
    band.left = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        if (!Near(picture.pixel(x, band.y), colour)) continue;
        if (band.left < 0) band.left = x;
        else if (x - band.right > 1) band.gaps.push_back(band.right + 1);
        band.right = x;
    }
    return band;
}

const QColor kHeader(0x17, 0x32, 0x4d);     // the frame's navy
const QColor kChosen(0xd3, 0xeb, 0xe8);     // a chosen row: the accent's pale tint
const QColor kSlate(91, 118, 138);          // Qt's stock look as the grid had it
const QColor kStockBlue(0x30, 0x8c, 0xc6);  // the stock highlight of a list
const QColor kStockTip(0xff, 0xff, 0xdc);   // the stock tooltip

class ResultsScreenJourney : public e2e::Journey {
protected:
    // `names` found by values of HKCU\Software\Journey; a registry-only scan; the program started.
    bool StartWith(const std::vector<std::string>& names) {
        std::string threats;
        for (size_t i = 0; i < names.size(); ++i) threats += e2e::ValueThreat(names[i], "V" + std::to_string(i));
        if (!e2e::InstallWithThreats(machine, threats)) return false;
        e2e::ScanTheRegistryOnly();
        for (size_t i = 0; i < names.size(); ++i) PutText("HKEY_CURRENT_USER\\Software\\Journey", "V" + std::to_string(i), "1");
        return Start(false) && e2e::MainWindowPlace(screen, window);
    }
    // Home, "Scan now", Start; true once the finished scan shows Proceed.
    bool ScanToProceed() {
        return user.Press("main", "Home") && user.WaitPage("Home", false) && user.Press("main", "Scan now") &&
               user.WaitPage("Scan", false) && user.Press("main", "Start") &&
               user.WaitVar("scan", "_root.AbortScan", "Proceed");
    }
    // Left clicks at a point of the main window, as the mouse gives them: `times` in a row, `apart`
    // ms apart (a double click for two); the first once the window takes clicks (a scan that ends
    // at once shows Proceed while the clicks are still held after the scan frame came).
    void Click(QPoint at, int times = 1, int apart = 250) {
        user.Until([&] { return Program().Ctl("where main Home").code == 0; }, "the window taking clicks");
        e2e::ClickAt(screen, window + at, times, apart);
    }
    // The screen's picture once `ok` holds for it (saved as e2e-NAME-memory.png).
    template <typename Check>
    QImage SeeUntil(const std::string& name, Check ok, const std::string& what) {
        QImage picture;
        user.Until([&] {
            picture = e2e::ScreenMemory(screen);
            return !picture.isNull() && ok(picture);
        }, what);
        picture.save(QString::fromStdString((SnapFolder() / ("e2e-" + name + "-memory.png")).string()));
        return picture;
    }
    // A window of the screen other than the root, the main window and the tray's: a list or a
    // tooltip; false when none shows.
    bool OtherWindow(QRect& area) {
        std::istringstream ids(e2e::XDo(screen, "search --onlyvisible --name ''"));
        for (std::string id; std::getline(ids, id);) {
            const QRect place = e2e::WindowRect(screen, id);
            const int w = place.width(), h = place.height();
            if (w == 0 || h == 0 || (w == 1280 && h == 900) || (w == 640 && h == 420) || (w == 220 && h == 36)) continue;
            area = place;
            return true;
        }
        return false;
    }
    // The results grid's place on the screen, where the page sets its frame.
    QRect GridArea() const { return QRect(window + kWorkArea.topLeft() + QPoint(20, 98), QSize(450, 160)); }

    QPoint window;
};

// A double click on Proceed, quick or as slow as a desktop still takes for one (450 ms): the
// results show and nothing is applied; the keyboard is on the grid's first row (Down moves to the
// second); a deliberate click on "Apply actions" once the page has been on the screen a moment
// applies what the page then says.
TEST_F(ResultsScreenJourney, ADoubleClickOnProceedOpensTheResultsAndTheKeyboardIsOnTheFirstRow) {
    ASSERT_TRUE(StartWith({"Fictional.DialMate", "Fictional.KeyNote"}));
    const auto nameOf = [](const std::string& row) {
        const size_t from = row.find('\t') + 1;
        return row.substr(from, row.find('\t', from) - from);
    };
    std::vector<std::string> rows;
    for (const int apart : {450, 250}) {
        SCOPED_TRACE(std::to_string(apart) + " ms between the clicks");
        ASSERT_TRUE(ScanToProceed());
        Click(kLastButton, 2, apart);
        ASSERT_TRUE(user.WaitPage("Results", true));
        rows = user.Grid();
        ASSERT_EQ(rows.size(), 2u);
        // Keys come after the clicks: once Down has moved the grid from its first row to the
        // second, the second click has been taken too.
        ASSERT_TRUE(user.Until([&] { return user.Var("main", "_root.ThreatName") == nameOf(rows[0]); }, "the first row chosen"));
        e2e::XDo(screen, "key Down");
        ASSERT_TRUE(user.Until([&] { return user.Var("main", "_root.ThreatName") == nameOf(rows[1]); },
                               "Down on the grid choosing the second row"));
        for (const e2e::Popup& box : user.Popups()) ADD_FAILURE() << "a box opened: " << box.title << " " << box.message;
        ASSERT_EQ(user.Page(), "Results\tgrid visible");
        rows = user.Grid();
        ASSERT_EQ(rows.size(), 2u);
        for (const std::string& row : rows) EXPECT_NE(row.find("\tRemove\tshown"), std::string::npos) << row;

        // Every row to "Ignore once" (uictl's click comes once the page takes clicks), then a real
        // click on "Apply actions": what the page says is applied.
        ASSERT_TRUE(user.Press("main", "Ignore once"));
        ASSERT_TRUE(user.Until([&] {
            for (const std::string& row : user.Grid())
                if (row.find("\tIgnore Once\tshown") == std::string::npos) return false;
            return true;
        }, "every row on Ignore Once"));
        Click(kLastButton);
        const e2e::Popup done = user.WaitPopup("Done");
        EXPECT_EQ(done.message, "Actions have been applied successfully.\\r\\nIgnored: " + nameOf(rows[0]) + ", " + nameOf(rows[1]));
        ASSERT_TRUE(user.Key(done.id, "Return"));
        ASSERT_TRUE(user.WaitClosed(done));
    }
    Quit();
}

// Clear all leaves nothing to act on: Clear all, the row of every action at once and "Apply
// actions" show dimmed and take no click (uictl's press says so); Close stays.
TEST_F(ResultsScreenJourney, AClearedPageOffersNothingToActOn) {
    ASSERT_TRUE(StartWith({"Grid.One", "Grid.Two"}));
    ASSERT_TRUE(ScanToProceed());
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    for (const char* control : {"Clear all", "Recommended", "Remove", "Quarantine", "Ignore once", "Always ignore", "Apply actions"})
        EXPECT_TRUE(user.Shows("main", control)) << control;
    ASSERT_TRUE(user.Press("main", "Clear all"));
    ASSERT_TRUE(user.Until([&] { return user.Grid().empty(); }, "the grid cleared"));
    const auto dimmed = [&](const std::string& control) {
        const ProgramRun run = Program().Ctl("press main " + e2e::Quote(control) + " --enabled");
        return run.code == 1 && run.out.find("dimmed") != std::string::npos;
    };
    ASSERT_TRUE(user.Until([&] { return dimmed("Apply actions"); }, "Apply actions dimmed"));
    for (const char* control : {"Clear all", "Recommended", "Remove", "Quarantine", "Ignore once", "Always ignore"}) {
        EXPECT_TRUE(user.Shows("main", control)) << control;
        EXPECT_TRUE(dimmed(control)) << control << " still takes a click";
    }
    EXPECT_TRUE(user.Shows("main", "Close"));
    SeeUntil("results-cleared", [](const QImage&) { return true; }, "a picture");
    Quit();
}

// The grid spans the page between its margins, its header in the frame's navy; its name column
// holds the longest name; a found item's location reads whole in the description; the chosen
// row is the accent's pale tint (not slate grey), the action's list and the tooltip are drawn in
// the product's colours, not Qt's stock blue and yellow.
TEST_F(ResultsScreenJourney, TheGridTakesThePageWithWholeNamesInTheProductsColours) {
    const std::string longest = "Fictional.KeyNote.Recorder";
    ASSERT_TRUE(StartWith({"Vantrell.TestThreat", longest}));
    ASSERT_TRUE(ScanToProceed());
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    const QRect area = GridArea();
    const QImage grid = SeeUntil("results-grid", [&](const QImage& p) {
        const Band header = HeaderBand(p, area, kHeader);
        return header.right - header.left > 100 && !header.gaps.empty();
    }, "the grid's header in the frame's navy");
    const Band header = HeaderBand(grid, area, kHeader);
    EXPECT_LE(header.left, area.left() + 3) << "the grid starts at " << header.left - window.x() << ", not at the page's margin";
    EXPECT_GE(header.right, area.right() - 3) << "the grid ends at " << header.right - window.x() << ", not at the page's margin";
    // The name column ends at its header's first border: the longest name (26 characters of
    // 11 px, about 147 px) beside the tree's arrow.
    ASSERT_FALSE(header.gaps.empty());
    EXPECT_GE(header.gaps.front() - header.left, 170) << "the name column is " << header.gaps.front() - header.left << " px wide";

    // The chosen row (the first, with the keyboard on it) in the pale accent, no slate grey.
    EXPECT_GT(Count(grid, area, kChosen), 1000);
    EXPECT_LT(Count(grid, area, kSlate), 200);

    // A found item: its location whole in the description.
    ASSERT_TRUE(user.Key("main", "Down Right Down"));
    ASSERT_TRUE(user.Until([&] { return !user.Var("main", "_root.ThreatLocation").empty(); },
                           "the found item's location in the description"));
    const std::string location = user.Var("main", "_root.ThreatLocation");
    const std::vector<std::string> items = user.Grid("item ");
    EXPECT_NE(std::find(items.begin(), items.end(), "item " + location), items.end()) << location;
    EXPECT_EQ(location.rfind("HKEY_CURRENT_USER\\Software\\Journey", 0), 0u) << location;

    // The action's list, opened from the keyboard (F2, then Alt+Down in the list's box).
    ASSERT_TRUE(user.Key("main", "Up Up"));
    e2e::XDo(screen, "key F2");
    e2e::XDo(screen, "key alt+Down");
    QRect listArea;
    ASSERT_TRUE(user.Until([&] { return OtherWindow(listArea); }, "the action's list on the screen"));
    const QImage list = SeeUntil("results-action-list", [&](const QImage& p) {
        return Count(p, listArea, kChosen) > 100 || Count(p, listArea, kStockBlue) > 100;
    }, "the action's list drawn with its current item");
    EXPECT_EQ(Count(list, listArea, kStockBlue), 0) << "stock blue in the action's list";
    e2e::XDo(screen, "key Escape");
    ASSERT_TRUE(user.Until([&] { return !OtherWindow(listArea); }, "the action's list closed"));
    // A tooltip over a name.
    const QPoint name = area.topLeft() + QPoint(60, 34);
    e2e::XDo(screen, "mousemove " + std::to_string(name.x()) + " " + std::to_string(name.y()));
    QRect tipArea;
    ASSERT_TRUE(user.Until([&] { return OtherWindow(tipArea); }, "a tooltip over the name"));
    const QImage tip = SeeUntil("results-tooltip", [&](const QImage& p) {
        return Count(p, tipArea, kStockTip) + Count(p, tipArea, kHeader) > tipArea.width() * tipArea.height() / 3;
    }, "the tooltip drawn");
    EXPECT_EQ(Count(tip, tipArea, kStockTip), 0) << "a stock yellow tooltip";
    EXPECT_GT(Count(tip, tipArea, kHeader), tipArea.width() * tipArea.height() / 3) << "the tooltip in the frame's navy";
    Quit();
}

// The longest report the results give (Quarantined, Removed and Ignored lines, long names): the
// Done box shows it all, its text scrolls to the end.
TEST_F(ResultsScreenJourney, TheDoneBoxShowsTheWholeReport) {
    std::vector<std::string> names;
    for (const char* n : {"Quarantined.One", "Quarantined.Two", "Removed.One", "Removed.Two", "Ignored.One", "Ignored.Two"})
        names.push_back(std::string("Fictional.") + n + ".With.A.Long.Name");
    ASSERT_TRUE(StartWith(names));
    ASSERT_TRUE(ScanToProceed());
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    const char* actions[] = {"Quarantine", "Quarantine", "Remove", "Remove", "Ignore Once", "Ignore Once"};
    for (const std::string& row : user.Grid()) {
        const std::string id = row.substr(4, row.find('\t') - 4);
        const std::string name = row.substr(row.find('\t') + 1, row.find('\t', row.find('\t') + 1) - row.find('\t') - 1);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                EXPECT_EQ(Program().Ctl("grid-action " + id + " " + e2e::Quote(actions[i])).code, 0);
            }
    }
    ASSERT_TRUE(user.Press("main", "Apply actions"));
    const e2e::Popup done = user.WaitPopup("Done");
    EXPECT_EQ(done.message, "Actions have been applied successfully.\\r\\nQuarantined: " + names[0] + ", " + names[1] + "\\r\\nRemoved: " + names[2] + ", " + names[3] +
                                "\\r\\nIgnored: " + names[4] + ", " + names[5]);
    ASSERT_TRUE(user.SeesDrawn(done, "done-long-report"));
    // The box's text area, at the middle of the screen.
    QPoint box;
    ASSERT_TRUE(user.Until([&] {
        std::istringstream ids(e2e::XDo(screen, "search --onlyvisible --class Vantrell"));
        for (std::string id; std::getline(ids, id);) {
            const QRect place = e2e::WindowRect(screen, id);
            if (place.width() != 335) continue;
            box = place.topLeft();
            return true;
        }
        return false;
    }, "the Done box on the screen"));
    const QRect text(box + QPoint(66, 34), QSize(335 - 66 - 14, 140 - 34 - 44));
    const QImage top = e2e::ScreenMemory(screen).copy(text);
    top.save(QString::fromStdString((SnapFolder() / "e2e-done-report-top-memory.png").string()));
    ASSERT_TRUE(user.Key(done.id, "End"));
    const QImage end = SeeUntil("done-report-end", [&](const QImage& p) { return p.copy(text) != top; },
                                "the report scrolled to its end");
    EXPECT_NE(end.copy(text), top);
    ASSERT_TRUE(user.Key(done.id, "Return"));
    ASSERT_TRUE(user.WaitClosed(done));
    Quit();
}

// Two threats whose names are alike in their first 70 characters (where the results' recordset
// cuts a name) are cut alike in the grid's name column; the pointer resting on each name shows
// that threat's whole name in the tooltip, so the two tooltips differ.
TEST_F(ResultsScreenJourney, ACutNameShowsWholeInTheTooltip) {
    const std::string common = "Fictional.Spyware.Family.With.A.Name.Long.Enough.To.Be.Cut.In.Lists.Of";
    ASSERT_EQ(common.size(), 70u);
    ASSERT_TRUE(StartWith({common + ".Alpha.Keylogger", common + ".Omega.Dialer"}));
    ASSERT_TRUE(ScanToProceed());
    ASSERT_TRUE(user.Press("scan", "Proceed"));
    ASSERT_TRUE(user.WaitPage("Results", true));
    const QRect area = GridArea();
    std::vector<QImage> tips;
    // The first two rows, under the header.
    for (const int y : {34, 54}) {
        const QPoint name = area.topLeft() + QPoint(60, y);
        e2e::XDo(screen, "mousemove " + std::to_string(name.x()) + " " + std::to_string(name.y()));
        QRect tipArea;
        QImage tip;
        ASSERT_TRUE(user.Until([&] {
            if (!OtherWindow(tipArea)) return false;
            tip = e2e::ScreenMemory(screen).copy(tipArea);
            return Count(tip, tip.rect(), kHeader) > tip.width() * tip.height() / 3 && (tips.empty() || tip != tips.front());
        }, "the tooltip of the row at " + std::to_string(y)));
        tip.save(QString::fromStdString((SnapFolder() / ("e2e-results-cut-name-tip-" + std::to_string(tips.size()) + ".png")).string()));
        tips.push_back(tip);
    }
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_NE(tips[0], tips[1]) << "the two names' tooltips look the same";
    Quit();
}

}  // namespace
}  // namespace vantrell::test
