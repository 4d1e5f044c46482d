/*
 * Checks that ShortNamesOfFolder, which derives all short names of a folder in one pass, gives
 * each of ten folders the same short name that ShortNameOf derives for that name alone, including
 * colliding PROGRA prefixes and dotted names.
 */
#include "os/files/ShortNames.h"

#include <gtest/gtest.h>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

// The listing's one-pass short names must be the ones every path lookup derives.
TEST(ShortNamesOfFolder, AgreeWithTheNameByNameDerivation) {
    TestMachine m;
    for (const char* name : {"Program Files", "Programs Old", "program data", "PROGRA~9", "readme.txt", "Read Me.txt",
                             "Read Me Too.txt", "a.b.c.d", ".hidden", "..."})
        m.WriteFile(std::string("C:\\Mix\\") + name + "\\f", "");
    const auto folder = m.Host("C:\\Mix");
    const auto all = win::ShortNamesOfFolder(folder);
    ASSERT_EQ(all.size(), 10u);
    for (const auto& [name, shortName] : all) EXPECT_EQ(shortName, win::ShortNameOf(folder, name)) << name;
}

}  // namespace
