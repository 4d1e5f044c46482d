// The results grid from the keyboard alone: reached by Tab after the row of every action at once,
// each threat's action changed one after another (F2 or Return opens its list, Up chooses, Return
// takes it), Return kept on the page, and Tab and Shift+Tab leaving the grid for the page's
// controls on either side of it.
#include <gtest/gtest.h>

#include "tests/program/e2e/MadeThreats.h"
#include "tests/program/e2e/UserRoad.h"

namespace vantrell::test {
namespace {

class ResultsKeyboardJourney : public e2e::Journey {};

// The grid's rows as "NAME ACTION", in order.
std::vector<std::string> Actions(e2e::User& user) {
    std::vector<std::string> actions;
    for (const std::string& row : user.Grid()) {
        const size_t name = row.find('\t') + 1;
        const size_t level = row.find('\t', name) + 1;
        const size_t action = row.find('\t', level) + 1;
        actions.push_back(row.substr(name, level - 1 - name) + " " + row.substr(action, row.find('\t', action) - action));
    }
    return actions;
}

TEST_F(ResultsKeyboardJourney, EveryRowChangesInTurnAndTheGridStandsInTheTabOrder) {
    ASSERT_TRUE(e2e::InstallWithThreats(machine, e2e::ValueThreat("Grid.One", "One") + e2e::ValueThreat("Grid.Two", "Two") +
                                                     e2e::ValueThreat("Grid.Three", "Three")));
    e2e::ScanTheRegistryOnly();
    for (const char* value : {"One", "Two", "Three"}) PutText("HKEY_CURRENT_USER\\Software\\Journey", value, "1");
    ASSERT_TRUE(Start(false));
    ASSERT_TRUE(e2e::QuickScanToResults(user));
    const auto all = [](const char* action) {
        return std::vector<std::string>{std::string("Grid.One ") + action, std::string("Grid.Two ") + action,
                                        std::string("Grid.Three ") + action};
    };
    // The last button of the row before the grid: a click gives it the keyboard.
    ASSERT_TRUE(user.Press("main", "Always ignore"));
    ASSERT_TRUE(user.Until([&] { return Actions(user) == all("Always Ignore"); }, "every row on Always Ignore"));

    // Tab: the grid, on its first row. Each row's action is changed in turn.
    ASSERT_TRUE(user.Key("main", "Tab"));
    ASSERT_TRUE(user.Key("main", "F2 Up Return"));
    ASSERT_TRUE(user.Until([&] { return Actions(user)[0] == "Grid.One Ignore Once"; }, "the first row changed"));
    ASSERT_TRUE(user.Key("main", "Down F2 Up Up Return"));
    ASSERT_TRUE(user.Until([&] { return Actions(user)[1] == "Grid.Two Quarantine"; }, "the second row changed"));
    ASSERT_TRUE(user.Key("main", "Down Return Up Up Up Return"));
    ASSERT_TRUE(user.Until([&] { return Actions(user)[2] == "Grid.Three Remove"; }, "the third row changed"));
    // Return on the grid opens the row's list again; it never takes the page away.
    ASSERT_TRUE(user.Key("main", "Return Down Return"));
    ASSERT_TRUE(user.Until([&] { return Actions(user)[2] == "Grid.Three Quarantine"; }, "the third row again"));
    EXPECT_EQ(Actions(user), (std::vector<std::string>{"Grid.One Ignore Once", "Grid.Two Quarantine", "Grid.Three Quarantine"}));
    EXPECT_EQ(user.Page(), "Results\tgrid visible");
    user.Snap("results-grid-keyboard");

    // Shift+Tab: back to "Always ignore", which Return presses; Tab comes back to the grid, and a
    // second Tab goes on to "Clear all".
    ASSERT_TRUE(user.Key("main", "Shift+Tab"));
    ASSERT_TRUE(user.Key("main", "Return"));
    ASSERT_TRUE(user.Until([&] { return Actions(user) == all("Always Ignore"); }, "Always ignore pressed from the keyboard"));
    ASSERT_TRUE(user.Key("main", "Tab"));
    ASSERT_TRUE(user.Key("main", "Tab"));
    ASSERT_TRUE(user.Key("main", "Return"));
    EXPECT_TRUE(user.Until([&] { return user.Grid().empty(); }, "Clear all pressed from the keyboard"));
    EXPECT_EQ(user.Page(), "Results\tgrid visible");
    Quit();
}

}  // namespace
}  // namespace vantrell::test
