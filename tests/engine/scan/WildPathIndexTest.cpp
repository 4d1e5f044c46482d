#include "engine/scan/WildPathIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/VBRuntime.h"
#include "common/modFileFolderLists.h"
#include "engine/platform/EngineModuleState.h"
#include "tests/engine/scan/WildFolder.h"
#include "tests/support/TestMachine.h"

namespace {

using Strings = std::vector<std::string>;

// What the search of each pattern finds on its own: the paths of GetWildPaths' list, in order.
Strings SearchedAlone(std::string& sPath, bool bFolders) {
    Strings paths;
    for (std::string& element : VBRuntime::Split(modFileFolder::GetWildPaths(sPath, bFolders), "*"))
        if (!element.empty()) paths.push_back(std::move(element));
    return paths;
}

// One listing per folder answers every pattern as its own search did, in the same order, whether
// the patterns were all expected before the first listing, a part of them, or none.
TEST(WildPathIndexTest, OneListingFindsWhatEachPatternsOwnSearchFound) {
    ModuleState() = EngineModuleState{};
    vantrell::test::TestMachine m;
    vantrell::test::WriteWildFolder(m);
    enum class Expecting { Nothing, All, Half };
    for (const Expecting expecting : {Expecting::Nothing, Expecting::All, Expecting::Half}) {
        SCOPED_TRACE(static_cast<int>(expecting));
        WildPathIndex index;
        const auto& patterns = vantrell::test::WildPatterns();
        if (expecting != Expecting::Nothing) {
            for (size_t p = 0; p < patterns.size(); p += expecting == Expecting::All ? 1 : 2) {
                index.Expect(patterns[p], false);
                index.Expect(patterns[p], true);
            }
        }
        for (const std::string& pattern : patterns) {
            for (const bool bFolders : {false, true}) {
                std::string alone = pattern;
                const Strings expected = SearchedAlone(alone, bFolders);
                std::string indexed = pattern;
                Strings found = {"left over"};
                index.Paths(indexed, bFolders, found);
                EXPECT_EQ(found, expected) << pattern << (bFolders ? " (folders)" : " (files)");
                EXPECT_EQ(indexed, alone) << "the path loses its trailing \\ alike";
            }
        }
    }
    ModuleState() = EngineModuleState{};
}

}  // namespace
