/*
 * Checks that the short names a folder listing yields in one pass match the ones ShortNameOf
 * derives for each name on its own, and that each one leads back to its long name through
 * FindByShortName. ShortNameRanks keeps count across the loop, so it must be fed the names in the
 * listing's sorted order.
 */
#include "os/files/ShortNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "os/types/Text.h"

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

// The listing's one-pass short names must be the ones every path lookup derives, and lead back to
// their names; names differing in case only share one.
TEST(ShortNamesOfFolder, AgreeWithTheNameByNameDerivation) {
    TestMachine m;
    for (const char* name : {"Program Files", "Programs Old", "program data", "PROGRA~9", "readme.txt", "Read Me.txt",
                             "Read Me Too.txt", "a.b.c.d", ".hidden", "..."})
        m.WriteFile(std::string("C:\\Mix\\") + name + "\\f", "");
    const auto folder = m.Host("C:\\Mix");
    // On a case-sensitive host these folders sit beside "Read Me.txt" and "readme.txt" as separate
    // entries, so the listing holds pairs of names that differ only in case.
    std::filesystem::create_directory(folder / "READ ME.TXT");
    std::filesystem::create_directory(folder / "README.TXT");
    const win::FolderNames names(folder);
    // Ten folders are written by the loop and two are created here, which gives twelve entries.
    ASSERT_EQ(names.size(), 12u);
    win::ShortNameRanks ranks;
    std::map<std::string, std::string> shortNames;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name(names[i]);
        if (i > 0) {
            EXPECT_FALSE(win::LessNoCase(name, names[i - 1])) << "sorted: " << name;
        }
        // Next must see the names in listing order, because a name's rank depends on the names of
        // the same stem seen before it.
        const std::string shortName = win::ShortNameWithRank(name, ranks.Next(name));
        EXPECT_EQ(shortName, win::ShortNameOf(folder, name)) << name;
        shortNames[name] = shortName;
        const auto back = win::FindByShortName(folder, shortName);
        ASSERT_TRUE(back.has_value()) << shortName;
        EXPECT_TRUE(win::EqualsNoCase(*back, name)) << shortName;
    }
    // Sorted without case, "program data" comes before "Program Files", which comes before
    // "Programs Old", so they take ranks 1, 2 and 3. "PROGRA~9" is already a short name and keeps
    // itself.
    EXPECT_EQ(shortNames["program data"], "PROGRA~1");
    EXPECT_EQ(shortNames["Program Files"], "PROGRA~2");
    EXPECT_EQ(shortNames["Programs Old"], "PROGRA~3");
    EXPECT_EQ(shortNames["PROGRA~9"], "PROGRA~9");
    EXPECT_EQ(shortNames["READ ME.TXT"], shortNames["Read Me.txt"]);
    EXPECT_EQ(shortNames["README.TXT"], "README.TXT");
    // "Program Zero" would sort after the three PROGRA names, so it takes rank 4.
    EXPECT_EQ(win::ShortNameOf(folder, "Program Zero"), "PROGRA~4") << "a name not there ranks last";
}

}  // namespace
