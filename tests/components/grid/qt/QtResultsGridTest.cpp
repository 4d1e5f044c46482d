// The results grid on screen: a found location can be read, a row shows that it expands, the
// action of a threat is chosen from the keyboard, and hidden rows follow every refresh.
#include "components/grid/qt/QtResultsGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/components/grid/ResultsRecordsetBuilder.h"
#include "tests/support/QtTestApp.h"

namespace vantrell::grid {
namespace {

const char* const kLongKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\BrowserPal Helper";

class QtResultsGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::QtTestApp();
        grid.Bind(test::ResultsRecordsetOf({{"BrowserPal", "High", "Remove", {kLongKey, "C:\\bpal.dll"}},
                                            {"Cool.Adware", "Low", "Remove", {"C:\\cool.exe"}}}),
                  [](const std::string&) { return std::string("0"); });
        grid.SetValueList({{"0", "Remove"}, {"1", "Quarantine"}, {"2", "Ignore Once"}, {"3", "Always Ignore"}});
        grid.SetVisible(true);
        window = std::make_unique<QWidget>();
        window->resize(640, 420);
        view = new QtResultsGrid(grid, window.get());
        view->setGeometry(224, 135, 366, 163);
        view->Model().display = [this](const std::string& code) {
            for (const auto& v : grid.ValueList())
                if (v.value == code) return v.display;
            return code;
        };
        view->Model().headers[0] = "Threat Name";
        view->Model().headers[1] = "Level";
        view->Model().headers[2] = "Action";
        view->Refresh();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void Key(int key) {
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
        QApplication::processEvents();
    }

    ResultsGrid grid;
    std::unique_ptr<QWidget> window;
    QtResultsGrid* view = nullptr;
};

TEST_F(QtResultsGridTest, AFoundLocationTakesItsRowsWidthAndARowShowsItExpands) {
    const QModelIndex threat = view->Model().index(0, 0);
    // The arrow and the indent come before the name: the row shows that it opens.
    EXPECT_GE(view->visualRect(threat).left(), view->indentation());
    EXPECT_EQ(threat.data().toString(), "BrowserPal");
    view->expand(view->Model().index(0, 0));
    QApplication::processEvents();
    const QModelIndex item = view->Model().index(0, 0, view->Model().index(0, 0));
    ASSERT_TRUE(item.isValid());
    EXPECT_TRUE(view->isFirstColumnSpanned(0, view->Model().index(0, 0)));
    EXPECT_GE(view->visualRect(item).width(), 4600 / 15);
    EXPECT_EQ(item.data(Qt::ToolTipRole).toString().toStdString(), kLongKey);
    const char* build = std::getenv("VANTRELL_BUILD");
    const std::filesystem::path snaps = std::filesystem::path(build != nullptr ? build : ".") / "snaps";
    std::filesystem::create_directories(snaps);
    EXPECT_TRUE(view->grab().save(QString::fromStdString((snaps / "results-grid.png").string()), "PNG"));
}

TEST_F(QtResultsGridTest, ReturnOpensTheActionListUpAndDownChooseAndReturnTakesTheChoice) {
    view->setFocus();
    view->setCurrentIndex(view->Model().index(1, 0));
    const struct {
        int key;
        const char* action;
    } cases[] = {{Qt::Key_Down, "1"}, {Qt::Key_Down, "2"}, {Qt::Key_Up, "1"}};
    std::string expected = "0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Key(Qt::Key_Return);
        auto* editor = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        Key(c.key);
        EXPECT_EQ(grid.Rows()[1].Action, expected) << "taken before Return";
        Key(Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_EQ(grid.Rows()[1].Action, c.action);
        EXPECT_EQ(grid.Rows()[0].Action, "0");
        expected = c.action;
    }
    // Escape leaves the action as it was.
    Key(Qt::Key_Return);
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_EQ(grid.Rows()[1].Action, "1");
}

// As the program wires it: every change of the grid refreshes the view. One row's action after
// another from the keyboard; the grid keeps its row, its editor's end and the keyboard; Return never
// goes past it.
TEST_F(QtResultsGridTest, EveryRowChangesInTurnWhileTheViewFollowsEachChange) {
    grid.onChanged = [this] { view->Refresh(); };
    int keysPastTheGrid = 0;
    struct Watcher : QObject {
        int* count;
        explicit Watcher(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++*count;
            return false;
        }
    } watcher(&keysPastTheGrid);
    window->installEventFilter(&watcher);
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    view->setCurrentIndex(view->Model().index(0, 0));
    const struct {
        std::vector<int> keys;
        std::string actions;  // of both rows after the keys
    } steps[] = {
        {{Qt::Key_F2, Qt::Key_Down, Qt::Key_Return}, "10"},
        {{Qt::Key_Down, Qt::Key_F2, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "12"},
        {{Qt::Key_Return, Qt::Key_Up, Qt::Key_Return}, "11"},
        {{Qt::Key_Up, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return}, "21"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.actions);
        for (int key : step.keys) Key(key);
        QTest::qWait(20);
        EXPECT_EQ(grid.Rows()[0].Action + grid.Rows()[1].Action, step.actions);
        EXPECT_TRUE(view->hasFocus()) << "the keyboard stays with the grid";
        EXPECT_TRUE(view->currentIndex().isValid());
    }
    // Return on a found item opens its threat's list; none goes past the grid.
    view->expand(view->Model().index(0, 0));
    view->setCurrentIndex(view->Model().index(0, 0, view->Model().index(0, 0)));
    Key(Qt::Key_Return);
    EXPECT_NE(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr);
    Key(Qt::Key_Escape);
    EXPECT_EQ(keysPastTheGrid, 0);
}

// In a page's own keyboard order, Tab and Shift+Tab leave the grid where the page says.
TEST_F(QtResultsGridTest, TabAndShiftTabLeaveWhereThePageSays) {
    std::vector<bool> left;
    view->leave = [&](bool next) { left.push_back(next); };
    view->setFocus();
    QApplication::processEvents();
    Key(Qt::Key_Tab);
    Key(Qt::Key_Backtab);
    EXPECT_EQ(left, (std::vector<bool>{true, false}));
}

// The grid comes with the keyboard on its first row, its name column as wide as the names it
// holds, the chosen row in the accent's pale tint with dark text, and a chosen found item names
// its whole location.
TEST_F(QtResultsGridTest, ItComesOnItsFirstRowWithWholeNamesAndTheChosenLocation) {
    // As wide as the results page between its margins.
    view->hide();
    view->setGeometry(170, 135, 448, 158);
    grid.Bind(test::ResultsRecordsetOf({{"Fictional.KeyNote.Recorder.Deluxe", "High", "Remove", {kLongKey}},
                                        {"Cool.Adware", "Low", "Remove", {"C:\\cool.exe"}}}),
              [](const std::string&) { return std::string("0"); });
    std::vector<std::string> locations;
    grid.onLocation = [&](const std::string& location) { locations.push_back(location); };
    view->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), view);
    EXPECT_EQ(view->currentIndex().row(), 0);
    EXPECT_FALSE(view->currentIndex().parent().isValid());
    EXPECT_GE(view->columnWidth(0), view->indentation() + view->fontMetrics().horizontalAdvance("Fictional.KeyNote.Recorder.Deluxe"));

    const QImage picture = view->viewport()->grab().toImage();
    const QRect row = view->visualRect(view->Model().index(0, 1));
    const QColor chosen(picture.pixel(row.right() - 2, row.top() + 2));
    EXPECT_LE(std::abs(chosen.red() - 0xd3) + std::abs(chosen.green() - 0xeb) + std::abs(chosen.blue() - 0xe8), 8)
        << chosen.name().toStdString();

    view->expand(view->Model().index(0, 0));
    view->setCurrentIndex(view->Model().index(0, 0, view->Model().index(0, 0)));
    ASSERT_FALSE(locations.empty());
    EXPECT_EQ(locations.back(), kLongKey);
    view->setCurrentIndex(view->Model().index(1, 0));
    EXPECT_EQ(locations.back(), "");
}

// The name column is measured from the rows on screen only (thousands of names measured at once
// stood the window still): a wider name far below widens it when it scrolls into view, and the
// column does not narrow again when the narrow rows come back.
TEST_F(QtResultsGridTest, TheNameColumnFitsTheNamesOnScreenAndWidensAsAWiderOneScrollsIn) {
    const std::string wide = "Fictional.KeyNote.Recorder.Deluxe.Edition";
    std::vector<test::ResultsRow> rows;
    for (int i = 0; i < 400; ++i) rows.push_back({i == 300 ? wide : "T" + std::to_string(i), "Low", "Remove", {}});
    view->setGeometry(10, 10, 620, 163);  // room for the wide name beside the level and the action
    grid.Bind(test::ResultsRecordsetOf(rows), [](const std::string&) { return std::string("0"); });
    view->Refresh();
    QApplication::processEvents();
    const int needed = view->indentation() + view->fontMetrics().horizontalAdvance(QString::fromStdString(wide));
    const int first = view->columnWidth(0);
    EXPECT_LT(first, needed) << "a name off screen was measured";

    view->scrollTo(view->Model().index(300, 0));
    QApplication::processEvents();
    EXPECT_GE(view->columnWidth(0), needed);
    view->scrollToTop();
    QApplication::processEvents();
    EXPECT_GE(view->columnWidth(0), needed);

    // New rows start from their own names again.
    grid.Bind(test::ResultsRecordsetOf({{"A", "Low", "Remove", {}}}), [](const std::string&) { return std::string("0"); });
    view->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(view->columnWidth(0), first);
}

std::string Same(const std::string& s) { return s; }

TEST(QtResultsGridRows, HiddenRowsAreLeftOutAndShownAgainWhenTheGridShowsThem) {
    test::QtTestApp();
    ResultsGrid grid;
    QtResultsGrid view(grid, nullptr);
    grid.onChanged = [&] { view.Refresh(); };
    grid.Bind(test::ResultsRecordsetOf({{"A", "High", "Remove", {}}, {"B", "High", "Remove", {}}, {"C", "Low", "Remove", {}}}),
              Same);
    grid.Rows()[1].Hidden = true;
    grid.SetVisible(true);
    EXPECT_FALSE(view.isRowHidden(0, {}));
    EXPECT_TRUE(view.isRowHidden(1, {}));
    EXPECT_FALSE(view.isRowHidden(2, {}));

    grid.Rows()[1].Hidden = false;
    grid.Rows()[2].Hidden = true;
    grid.Changed();
    EXPECT_FALSE(view.isRowHidden(1, {}));
    EXPECT_TRUE(view.isRowHidden(2, {}));

    // A new recordset: no row of the last one stays hidden.
    grid.Bind(test::ResultsRecordsetOf({{"D", "High", "Remove", {}}, {"E", "High", "Remove", {}}, {"F", "High", "Remove", {}}}),
              Same);
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(view.isRowHidden(r, {})) << r;
}

}  // namespace
}  // namespace vantrell::grid
