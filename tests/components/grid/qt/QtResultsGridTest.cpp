// The results grid on screen follows the grid's hidden rows through every refresh.
#include "components/grid/qt/QtResultsGrid.h"

#include <gtest/gtest.h>

#include "tests/components/grid/ResultsRecordsetBuilder.h"
#include "tests/support/QtTestApp.h"

namespace {

using vantrell::grid::QtResultsGrid;
using vantrell::grid::ResultsGrid;
using vantrell::test::ResultsRecordsetOf;

std::string Same(const std::string& s) { return s; }

TEST(QtResultsGridTest, HiddenRowsAreLeftOutAndShownAgainWhenTheGridShowsThem) {
    vantrell::test::QtTestApp();
    ResultsGrid grid;
    QtResultsGrid view(grid, nullptr);
    grid.onChanged = [&] { view.Refresh(); };
    grid.Bind(ResultsRecordsetOf({{"A", "High", "Remove", {}}, {"B", "High", "Remove", {}}, {"C", "Low", "Remove", {}}}),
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
    grid.Bind(ResultsRecordsetOf({{"D", "High", "Remove", {}}, {"E", "High", "Remove", {}}, {"F", "High", "Remove", {}}}),
              Same);
    for (int r = 0; r < 3; ++r) EXPECT_FALSE(view.isRowHidden(r, {})) << r;
}

}  // namespace
