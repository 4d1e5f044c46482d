#include <gtest/gtest.h>

#include "engine/protect/ShieldSnapshots.h"
#include "tests/engine/protect/ShieldFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;

const std::string kRunCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";
const std::string kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";

class ShieldRefreshLocation : public ShieldTest {};

TEST_F(ShieldRefreshLocation, TakesInItsOwnLocationOnlyAndNeverOneWithoutASnapshot) {
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(STARTUP_MONITOR);
    SetText(kRunCU, "Mine", "C:\\mine.exe");
    SetText(kRunLM, "Sibling", "C:\\sibling.exe");

    snapshots.RefreshLocation(0);
    EXPECT_FALSE(snapshots.GetChange(0).has_value()) << "its own change is taken in";
    const auto sibling = snapshots.GetChange(2);
    ASSERT_TRUE(sibling.has_value()) << "the sibling's change still waits to be reported";
    EXPECT_EQ((*sibling)[0].sAlertItemReg.RegValueName, "Sibling");

    // A stopped shield's location gets no snapshot back.
    snapshots.EraseSheildData(STARTUP_MONITOR);
    snapshots.RefreshLocation(0);
    snapshots.FillSheildData(IEHIJACK);
    for (int id : {-1, 18, 120}) snapshots.RefreshLocation(id);
    EXPECT_TRUE(ErrorLog().empty()) << ErrorLog();
}

}  // namespace
