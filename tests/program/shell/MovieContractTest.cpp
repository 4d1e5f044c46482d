// A name the movies read from `contract` that the program does not define is undefined in QML:
// the button sends "undefined" and nothing happens. A variable the program and a movie spell
// differently is never seen: the movie shows its first value. Every name the shipped movies use
// must exist, and every variable and clip the contract lists must be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program/shell/MovieContract.h"

namespace vantrell::shell {
namespace {

namespace fs = std::filesystem;

struct Source {
    std::string file;
    std::string text;
};

std::vector<Source> Sources(const char* folder, std::set<std::string> extensions) {
    std::vector<Source> sources;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VANTRELL_SOURCE_DIR) / folder)) {
        if (!extensions.count(entry.path().extension().string())) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back({entry.path().filename().string(), text.str()});
    }
    return sources;
}

const std::vector<Source>& Movies() {
    static const std::vector<Source> movies = Sources("resources/movies", {".qml"});
    return movies;
}

template <typename Named>
std::set<std::string> Names(const Named& table) {
    std::set<std::string> names;
    for (const auto& entry : table) names.insert(entry.name);
    return names;
}

// Calls `found(file, name)` for each first group of `pattern` in the text.
template <typename Found>
void Scan(const std::vector<Source>& sources, const std::regex& pattern, Found found) {
    for (const Source& source : sources)
        for (std::sregex_iterator m(source.text.begin(), source.text.end(), pattern), end; m != end; ++m)
            found(source.file, (*m)[1].str());
}

// The ways a movie reaches a variable by its own name (a name or, followed by a number, a base):
// `movie.vars.NAME`, `movie.vars["NAME"]`, `movie.value("NAME"...)` and the first values it
// declares in `variables: ({ "NAME": ... })`. Other names go through `contract.variable.NAME`.
std::vector<std::pair<std::string, std::string>> VariablesTheMoviesName(bool withDeclarations) {
    std::vector<std::pair<std::string, std::string>> uses;
    const auto use = [&](const std::string& file, const std::string& name) { uses.emplace_back(file, name); };
    Scan(Movies(), std::regex(R"(movie\.vars\.(\w+))"), use);
    Scan(Movies(), std::regex(R"re(movie\.vars\[\s*"([\w.]+)"\s*\])re"), use);
    Scan(Movies(), std::regex(R"re(movie\.value\(\s*"([\w.]+)")re"), use);
    if (!withDeclarations) return uses;
    std::vector<Source> declarations;
    Scan(Movies(), std::regex(R"(variables:\s*\(\{([^}]*)\}\))"),
         [&](const std::string& file, const std::string& block) {
             declarations.push_back({file, block});
         });
    Scan(declarations, std::regex(R"re("([\w.]+)"\s*:)re"), use);
    return uses;
}

// Every clip path a movie makes ("contents_mc.start_form_mc"): a `Clip { ... name: "x" ... }`
// inside others.
std::set<std::string> ClipPaths() {
    std::set<std::string> paths;
    const std::regex token(R"re((Clip\s*)?\{|\}|\bname:\s*"(\w+)")re");
    for (const Source& movie : Movies()) {
        struct Block {
            bool clip;
            std::string name;
        };
        std::vector<Block> open;
        for (std::sregex_iterator m(movie.text.begin(), movie.text.end(), token), end; m != end; ++m) {
            const std::string text = (*m)[0];
            if (text == "}") {
                if (!open.empty()) open.pop_back();
            } else if (text.back() == '{') {
                open.push_back({(*m)[1].matched, ""});
            } else if (!open.empty() && open.back().clip && open.back().name.empty()) {
                open.back().name = (*m)[2];
                std::string path;
                for (const Block& b : open)
                    if (b.clip) path += (path.empty() ? "" : ".") + b.name;
                paths.insert(path);
            }
        }
    }
    return paths;
}

TEST(MovieContractTest, EveryNameTheShippedMoviesReadIsDefined) {
    const std::map<std::string, std::set<std::string>> known = {{"command", Names(movie::kCommands)},
                                                                {"frame", Names(movie::kFrames)},
                                                                {"page", Names(movie::kPages)},
                                                                {"variable", Names(movie::kVariables)}};
    int uses = 0;
    Scan(Movies(), std::regex(R"(contract\.((?:command|frame|page|variable)\.\w+))"),
         [&](const std::string& file, const std::string& use) {
             ++uses;
             const size_t dot = use.find('.');
             EXPECT_TRUE(known.at(use.substr(0, dot)).count(use.substr(dot + 1))) << file << ": contract." << use;
         });
    EXPECT_GT(uses, 0);
}

TEST(MovieContractTest, EveryVariableTheShippedMoviesNameIsInTheContract) {
    std::set<std::string> variables;
    for (const movie::NamedCommand& v : movie::kVariables) variables.insert(v.text);
    // Two constants for one stored name would let the program write the one and read the other.
    EXPECT_EQ(variables.size(), std::size(movie::kVariables));
    const auto uses = VariablesTheMoviesName(true);
    for (const auto& [file, name] : uses) EXPECT_TRUE(variables.count(name)) << file << ": variable " << name;
    EXPECT_GT(uses.size(), std::size(movie::kVariables));
}

TEST(MovieContractTest, EveryClipTheProgramDrivesIsMadeByAMovie) {
    const std::set<std::string> paths = ClipPaths();
    EXPECT_TRUE(paths.count("smallForm.MainScanButton"));
    for (const movie::NamedCommand& c : movie::kClips) EXPECT_TRUE(paths.count(c.text)) << "clip " << c.text;
}

TEST(MovieContractTest, EveryVariableAndClipIsUsedByAMovieOrTheProgram) {
    std::vector<Source> program = Sources("program", {".cpp", ".h"});
    std::erase_if(program, [](const Source& s) { return s.file == "MovieContract.h"; });
    std::set<std::string> variables, clips;
    Scan(program, std::regex(R"(\bvariable::(\w+))"),
         [&](const std::string&, const std::string& n) { variables.insert(n); });
    Scan(program, std::regex(R"(\bclip::(\w+))"), [&](const std::string&, const std::string& n) { clips.insert(n); });
    Scan(Movies(), std::regex(R"(contract\.variable\.(\w+))"),
         [&](const std::string&, const std::string& n) { variables.insert(n); });
    std::set<std::string> named;
    for (const auto& use : VariablesTheMoviesName(false)) named.insert(use.second);
    for (const movie::NamedCommand& v : movie::kVariables)
        EXPECT_TRUE(variables.count(v.name) || named.count(v.text)) << "variable " << v.name << " is used nowhere";
    for (const movie::NamedCommand& c : movie::kClips)
        EXPECT_TRUE(clips.count(c.name)) << "clip " << c.name << " is driven nowhere";
}

}  // namespace
}  // namespace vantrell::shell
