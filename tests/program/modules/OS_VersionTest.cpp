/*
 * Checks that OS_Version::OSVersionCode gives the expected code for each Windows kind that a
 * TestMachine is built as, naming the kind in any failure message.
 */
#include "program/modules/OS_Version.h"

#include <gtest/gtest.h>

#include "tests/support/TestMachine.h"

namespace {

using vantrell::test::TestMachine;

TEST(OSVersionCode, NumbersEachWindowsVersion) {
    const struct {
        win::OsKind os;
        win::LONG code;
    } cases[] = {
        {win::OsKind::Xp, 7}, {win::OsKind::Win2000, 6}, {win::OsKind::Nt4, 5},
        {win::OsKind::Win98, 1}, {win::OsKind::Me, 4},
    };
    for (const auto& c : cases) {
        TestMachine m(c.os);
        EXPECT_EQ(OS_Version::OSVersionCode(), c.code) << win::OsKindName(c.os);
    }
}

}  // namespace
