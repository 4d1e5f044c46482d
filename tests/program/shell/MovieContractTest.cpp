// A name the movies read from `contract` that the program does not define is undefined in QML:
// the button sends "undefined" and nothing happens. Every name the shipped movies use must exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "program/shell/MovieContract.h"

namespace vantrell::shell {
namespace {

namespace fs = std::filesystem;

TEST(MovieContractTest, EveryNameTheShippedMoviesReadIsDefined) {
    std::set<std::string> commands, frames, pages;
    for (const movie::NamedCommand& c : movie::kCommands) commands.insert(c.name);
    for (const movie::NamedFrame& f : movie::kFrames) frames.insert(f.name);
    for (const movie::NamedCommand& p : movie::kPages) pages.insert(p.name);
    const std::regex use(R"(contract\.(command|frame|page)\.(\w+))");
    int uses = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VANTRELL_SOURCE_DIR) / "resources/movies")) {
        if (entry.path().extension() != ".qml") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string qml = text.str();
        for (std::sregex_iterator m(qml.begin(), qml.end(), use), end; m != end; ++m, ++uses) {
            const auto& known = (*m)[1] == "command" ? commands : (*m)[1] == "frame" ? frames : pages;
            EXPECT_TRUE(known.count((*m)[2])) << entry.path().filename() << ": contract." << (*m)[1] << "." << (*m)[2];
        }
    }
    EXPECT_GT(uses, 0);
}

}  // namespace
}  // namespace vantrell::shell
