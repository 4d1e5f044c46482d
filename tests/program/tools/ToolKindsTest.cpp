// The movie's tools page names a manager by its place ("_root.ToolsManager" is the kind's number):
// its tabs must be the table's kinds, in the table's order.
#include "program/tools/ToolKinds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program/shell/MovieContract.h"

namespace {

namespace movie = vantrell::shell::movie;

// The contract names of the commands the page's `managers` array sends, in its order.
std::vector<std::string> MovieTabs() {
    std::ifstream in(std::string(VANTRELL_SOURCE_DIR) + "/resources/movies/pages/ToolsPage.qml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string qml = text.str();
    const auto start = qml.find("property var managers: [");
    if (start == std::string::npos) return {};
    const std::string array = qml.substr(start, qml.find("\n    ]", start) - start);
    std::vector<std::string> tabs;
    const std::regex command(R"(contract\.command\.(\w+))");
    for (std::sregex_iterator m(array.begin(), array.end(), command), end; m != end; ++m) tabs.push_back((*m)[1]);
    return tabs;
}

std::string ContractName(const char* text) {
    for (const movie::NamedCommand& c : movie::kCommands)
        if (std::string(c.text) == text) return c.name;
    return std::string("(not in the contract) ") + text;
}

TEST(ToolKindsTest, TheMoviesTabsAreTheKindsInTheirOrder) {
    std::vector<std::string> kinds;
    for (const modTools::ToolKind& kind : modTools::ToolKinds()) kinds.push_back(ContractName(kind.Command));
    EXPECT_EQ(MovieTabs(), kinds);
}

TEST(ToolKindsTest, AKindIsFoundByItsNumberAndByItsCommand) {
    for (const modTools::ToolKind& kind : modTools::ToolKinds()) {
        EXPECT_EQ(modTools::ToolKindOf(kind.Type), &kind);
        EXPECT_EQ(modTools::ToolKindOfCommand(kind.Command), &kind);
    }
    EXPECT_EQ(modTools::ToolKindOf(static_cast<modTools::TOOL_TYPE>(-1)), nullptr);
    EXPECT_EQ(modTools::ToolKindOf(static_cast<modTools::TOOL_TYPE>(modTools::ToolKinds().size())), nullptr);
    EXPECT_EQ(modTools::ToolKindOfCommand(movie::command::ToolsBackUp), nullptr);
}

}  // namespace
