/*
 * Covers two per-location operations of ShieldSnapshots after FillSheildData has taken a shield's
 * snapshot. RefreshLocation drops entries that have gone from one location but never adopts new
 * ones, so those are still reported, and locations it was not asked about keep their own snapshot.
 * RestoreValue writes a snapshotted registry value back with its original type and bytes. It also
 * writes back the data of a change taken in by Add2SheildData. Each operation does nothing for an
 * erased shield or an id outside the table.
 */
#include <gtest/gtest.h>

#include "engine/protect/ShieldSnapshots.h"
#include "tests/engine/protect/ShieldFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;

// Location 0.
const std::string kRunCU = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run";
// Location 2, a sibling of location 0 under the same shield.
const std::string kRunLM = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run";

class ShieldRefreshLocation : public ShieldTest {};

// Gone is in the snapshot. After that it is deleted, while Mine and Sibling arrive unseen.
TEST_F(ShieldRefreshLocation, DropsWhatWentAndNeverTakesInANewEntry) {
    SetText(kRunCU, "Gone", "C:\\gone.exe");
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(STARTUP_MONITOR);
    DeleteValue(kRunCU, "Gone");
    SetText(kRunCU, "Mine", "C:\\mine.exe");
    SetText(kRunLM, "Sibling", "C:\\sibling.exe");

    // A change that came after the report stays to be reported, here and in the sibling.
    snapshots.RefreshLocation(0);
    // Only Mine is reported. The deletion of Gone never shows up, because deletions are not
    // changes.
    const auto mine = snapshots.GetChange(0);
    ASSERT_TRUE(mine.has_value());
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ((*mine)[0].sAlertItemReg.RegValueName, "Mine");
    // The refresh of location 0 left location 2 alone, so its new value is still reported.
    const auto sibling = snapshots.GetChange(2);
    ASSERT_TRUE(sibling.has_value());
    EXPECT_EQ((*sibling)[0].sAlertItemReg.RegValueName, "Sibling");
    // What went is dropped: the same value back is a change again.
    SetText(kRunCU, "Gone", "C:\\gone.exe");
    // Two records, Mine and the returning Gone, prove the refresh removed Gone from location 0's
    // snapshot.
    const auto back = snapshots.GetChange(0);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->size(), 2u);

    // A stopped shield's location gets no snapshot back.
    snapshots.EraseSheildData(STARTUP_MONITOR);
    // Refreshing an erased location, or ids below, past or far past the table, must neither
    // rebuild anything nor write to the error log.
    snapshots.RefreshLocation(0);
    for (int id : {-1, 18, 120}) snapshots.RefreshLocation(id);
    EXPECT_TRUE(ErrorLog().empty()) << ErrorLog();
}

}  // namespace

namespace {

using namespace vantrell;
using namespace vantrell::test;

class ShieldRestoreValue : public ShieldTest {};

// TypedValueText gives a value as type, colon, then raw bytes, so a restore is checked for both
// type and data.
std::string Raw(const std::string& key, const std::string& name) { return TypedValueText(key, name); }

TEST_F(ShieldRestoreValue, PutsBackTheSnapshotsTypeAndBytesAndKnowsNoNewValue) {
    const std::string kMain = "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main";
    // The expand-string and DWORD types make sure a restore writes the snapshot's type back, not
    // plain text.
    PutValue(kRunLM, "Expand", win::REG_EXPAND_SZ, {'%', 'W', '%', '\\', 'a', 0});
    PutValue(kRunLM, "Number", win::REG_DWORD, {1, 2, 3, 4});
    PutValue(kMain, "Start Page", win::REG_EXPAND_SZ, {'h', 0});
    shields::ShieldSnapshots snapshots;
    snapshots.FillSheildData(STARTUP_MONITOR);
    snapshots.FillSheildData(IEHIJACK);
    // Captured once the snapshot exists, as the exact form each restore must reproduce.
    const std::string expand = Raw(kRunLM, "Expand"), number = Raw(kRunLM, "Number"), page = Raw(kMain, "Start Page");

    SetText(kRunLM, "Expand", "C:\\evil.exe");
    SetText(kRunLM, "Number", "C:\\evil.exe");
    SetText(kMain, "Start Page", "http://evil/");
    SetText(kRunLM, "New", "C:\\new.exe");
    // The lower-case name still finds "Expand", so the value name is matched without regard to
    // case.
    EXPECT_TRUE(snapshots.RestoreValue(2, "expand"));
    EXPECT_TRUE(snapshots.RestoreValue(2, "Number"));
    EXPECT_TRUE(snapshots.RestoreValue(10, "Start Page"));
    EXPECT_FALSE(snapshots.RestoreValue(2, "New")) << "a new value has nothing to go back to";
    EXPECT_EQ(Raw(kRunLM, "Expand"), expand);
    EXPECT_EQ(Raw(kRunLM, "Number"), number);
    EXPECT_EQ(Raw(kMain, "Start Page"), page);

    // An accepted change is what a later block puts back; a stopped shield restores nothing.
    ALERT_INFO accepted;
    // The registry fields are RegPath, RegKeyName, RegValueName and RegValueValue, in the order
    // Describe prints them.
    accepted.Path_ID = 2;
    accepted.sAlertItemReg = {kRunLM, "", "New", "C:\\new.exe"};
    snapshots.Add2SheildData(accepted);
    SetText(kRunLM, "New", "C:\\other.exe");
    EXPECT_TRUE(snapshots.RestoreValue(2, "New"));
    // The accepted record holds only text, so it is put back as type 1 (REG_SZ) with a terminating
    // NUL.
    EXPECT_EQ(Raw(kRunLM, "New"), "1:C:\\new.exe" + std::string(1, '\0'));
    snapshots.EraseSheildData(STARTUP_MONITOR);
    // With STARTUP_MONITOR erased, location 2 has nothing to restore. Ids -1 and 18 are outside
    // the table, 6 belongs to the erased shield, and 14's BHO shield was never filled.
    EXPECT_FALSE(snapshots.RestoreValue(2, "Expand"));
    for (int id : {-1, 6, 14, 18}) EXPECT_FALSE(snapshots.RestoreValue(id, "Expand")) << id;
}

}  // namespace
