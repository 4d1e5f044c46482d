// The results grid over the results recordset: rows in order, hidden rows, the action column.
#include "components/grid/ResultsGrid.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/components/grid/ResultsRecordsetBuilder.h"

namespace {

using vantrell::grid::ResultsGrid;
using vantrell::test::ResultsRecordsetOf;

// Passed where the grid names an action, so the action value is shown unchanged.
std::string Same(const std::string& s) { return s; }

TEST(ResultsGridTest, BindsThreatsWithTheirItemsInTheRecordsetsOrder) {
    ResultsGrid grid;
    int changes = 0;
    grid.onChanged = [&] { ++changes; };
    // The second argument maps each Recommended_Action to the value kept in Action: "Remove"
    // becomes "0" and anything else "3".
    grid.Bind(ResultsRecordsetOf({{"B.Threat", "High", "Remove", {"C:\\b.exe", "HKEY_CURRENT_USER\\Software\\B"}},
                                  {"A.Threat", "Low", "Always Ignore", {}}}),
              [](const std::string& a) { return a == "Remove" ? std::string("0") : std::string("3"); });
    ASSERT_TRUE(grid.Bound());
    ASSERT_EQ(grid.Rows().size(), 2u);
    EXPECT_EQ(grid.Rows()[0].ID, 0);
    EXPECT_EQ(grid.Rows()[0].Action, "0");
    EXPECT_EQ(grid.Rows()[1].Action, "3");
    // Rows() is writable; hiding a row changes only the last field of its line to hidden.
    grid.Rows()[1].Hidden = true;
    // Each threat gives one tab-separated row line, followed by one line for each of its found
    // items.
    EXPECT_EQ(grid.Lines(Same), (std::vector<std::string>{"row 0\tB.Threat\tHigh\t0\tshown", "item C:\\b.exe",
                                                         "item HKEY_CURRENT_USER\\Software\\B",
                                                         "row 1\tA.Threat\tLow\t3\thidden"}));
    // onChanged fires at least once during Bind.
    EXPECT_GT(changes, 0);
    grid.Unbind();
    EXPECT_FALSE(grid.Bound());
    // Unbind clears the rows as well as the binding.
    EXPECT_TRUE(grid.Rows().empty());
}

TEST(ResultsGridTest, ControlCharactersAreShownAsQuestionMarksAndKeptInTheRows) {
    ResultsGrid grid;
    const std::string name = "Bad\r\nName\t\x1b[31m";
    grid.Bind(ResultsRecordsetOf({{name, "High", "Remove", {"C:\\a\x01" "b.exe\x7f"}}}), Same);
    // The row keeps the raw name; only the listing replaces each control character, 0x7F included,
    // with one question mark.
    EXPECT_EQ(grid.Rows()[0].Threat_Name, name);
    EXPECT_EQ(grid.Lines(Same), (std::vector<std::string>{"row 0\tBad??Name??[31m\tHigh\tRemove\tshown", "item C:\\a?b.exe?"}));
    EXPECT_EQ(ResultsGrid::Shown("C:\\\xe9t\xe9 \"x\""), "C:\\\xe9t\xe9 \"x\"");  // every other character stays
}

TEST(ResultsGridTest, TheUserPicksOnlyValuesOfTheListOnShownRows) {
    ResultsGrid grid;
    grid.Bind(ResultsRecordsetOf({{"A", "High", "Remove", {}}, {"B", "High", "Remove", {}}}), Same);
    // The second SetValueList replaces the first list rather than adding to it.
    grid.SetValueList({{"0", "Remove"}, {"1", "Quarantine"}});
    grid.SetValueList({{"0", "Remove"}, {"1", "Quarantine"}, {"3", "Always Ignore"}});
    EXPECT_EQ(grid.ValueList().size(), 3u);  // replaced, not added to
    grid.Rows()[1].Hidden = true;
    // PickAction takes a value from the list, not its caption, and refuses hidden rows and rows
    // past the end.
    EXPECT_TRUE(grid.PickAction(0, "1"));
    EXPECT_FALSE(grid.PickAction(0, "Quarantine"));
    EXPECT_FALSE(grid.PickAction(1, "1"));
    EXPECT_FALSE(grid.PickAction(7, "1"));
    EXPECT_EQ(grid.Rows()[0].Action, "1");
    EXPECT_EQ(grid.Rows()[1].Action, "Remove");
}

TEST(ResultsGridTest, ActivatingAFoundItemNamesTheThreatAboveIt) {
    ResultsGrid grid;
    grid.Bind(ResultsRecordsetOf({{"A", "High", "Remove", {"x"}}, {"B", "Low", "Remove", {"y"}}}), Same);
    std::vector<std::string> named;
    grid.onActivate = [&](long id, const std::string& n) { named.push_back(std::to_string(id) + n); };
    // Activate with an item index names the threat the item belongs to, and Activate with only a
    // row names that row's threat. A row past the end calls nothing.
    grid.Activate(1, 0);
    grid.Activate(0);
    grid.Activate(5);
    EXPECT_EQ(named, (std::vector<std::string>{"1B", "0A"}));
}

TEST(ResultsGridTest, FiveThousandThreatsBindWithoutWalkingTheirFoundItems) {
    std::vector<vantrell::test::ResultsRow> rows;
    for (int i = 0; i < 5000; ++i) {
        vantrell::test::ResultsRow row{"Threat." + std::to_string(i), "High", "Remove", {}};
        for (int j = 0; j < 2; ++j) row.items.push_back("C:\\Folder\\file" + std::to_string(j) + ".exe");
        rows.push_back(std::move(row));
    }
    const auto rs = ResultsRecordsetOf(rows);
    ResultsGrid grid;
    const auto start = std::chrono::steady_clock::now();
    // Bind is timed over 5000 threats with two items each, and the items of the last threat must
    // still be reachable afterwards.
    grid.Bind(rs, Same);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(grid.Rows().size(), 5000u);
    EXPECT_EQ(grid.Items(4999).size(), 2u);
    // Generous for a loaded machine under sanitizers; the bench gives the figure.
    EXPECT_LT(took, std::chrono::seconds(5)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
}

TEST(ResultsGridTest, AListingNamesEachActionValueOnceAndShowsItOnEveryRow) {
    std::vector<vantrell::test::ResultsRow> rows;
    for (int i = 0; i < 300; ++i) rows.push_back({"Threat." + std::to_string(i), "High", i % 3 ? "Remove" : "Quarantine", {}});
    ResultsGrid grid;
    grid.Bind(ResultsRecordsetOf(rows), Same);
    // Naming an action reads the language file: a listing of thousands of rows must not read it
    // once a row.
    int named = 0;
    // Counts the calls to the naming function. The names it returns are also filtered for control
    // characters, so Remove\x01 is listed as Remove?.
    const auto lines = grid.Lines([&](const std::string& a) {
        ++named;
        return a == "Remove" ? std::string("Remove\x01") : std::string("Quarantine");
    });
    ASSERT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines[0], "row 0\tThreat.0\tHigh\tQuarantine\tshown");
    EXPECT_EQ(lines[1], "row 1\tThreat.1\tHigh\tRemove?\tshown");
    EXPECT_EQ(lines[299], "row 299\tThreat.299\tHigh\tRemove?\tshown");
    // The 300 rows use only two distinct values, Remove and Quarantine, so the function is called
    // just twice.
    EXPECT_EQ(named, 2);
    // Each listing names them anew: a changed language file shows at the next one.
    grid.Lines([&](const std::string& a) {
        ++named;
        return a;
    });
    // A second listing calls the function again, once for each of the two values.
    EXPECT_EQ(named, 4);
}

}  // namespace
