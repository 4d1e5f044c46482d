/*
 * Checks the fixed table of shielded locations. Each id from 0 up to kShieldPathCount must give a
 * location whose watch spec reads as listed, and that spec must parse back to the same watch.
 * SameWatch decides which specs count as the same watch. LocationsOfShield and ShieldOfPath map
 * shields to ids and back, and out-of-range ids are handled by each. A Win98 fixture shows how the
 * hosts shield's files and folder change on 9x.
 */
#include "engine/protect/ShieldLocations.h"

#include <gtest/gtest.h>

#include "tests/engine/protect/ShieldFixture.h"

namespace {

using namespace vantrell;
using namespace vantrell::test;

// Runs on ShieldTest's default Xp machine, so the folder paths below are the NT-style ones.
class ShieldLocationsTest : public ShieldTest {};

TEST_F(ShieldLocationsTest, EveryLocationHasItsWatchSpec) {
    // Each spec reads KIND#path#digit#window#id. The window given to WatchSpec (1234) is the
    // fourth field, and the id is the last. Folder paths end in a backslash and registry paths do
    // not, and the middle digit is 0 or 1 depending on the location.
    const char* const expected[shields::kShieldPathCount] = {
        "REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\Run#0#1234#0",
        "REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce#0#1234#1",
        "REG#HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\Run#0#1234#2",
        "REG#HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunOnce#0#1234#3",
        "REG#HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx#0#1234#4",
        "REG#HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\Currentversion\\RunServices#0#1234#5",
        "FOLDER#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#1#1234#6",
        "FOLDER#C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Startup\\#1#1234#7",
        "FOLDER#C:\\Documents and Settings\\All Users\\Favorites\\#1#1234#8",
        "FOLDER#C:\\Documents and Settings\\User\\Favorites\\#1#1234#9",
        "REG#HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main#0#1234#10",
        "FOLDER#C:\\WINDOWS\\Downloaded Program Files\\#0#1234#11",
        "FOLDER#C:\\WINDOWS\\#0#1234#12",
        "FOLDER#C:\\WINDOWS\\system32\\drivers\\etc\\#0#1234#13",
        "REG#HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects#0#1234#14",
        "REG#HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar#0#1234#15",
        "REG#HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters\\Protocol_Catalog9\\Catalog_"
        "Entries#0#1234#16",
        "REG#HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services#0#1234#17",
    };
    // Every id is checked, and the streamed id names the entry that failed.
    for (int id = 0; id < shields::kShieldPathCount; ++id)
        EXPECT_EQ(shields::WatchSpec(shields::LocationOf(id), 1234), expected[id]) << "location " << id;
    // Unlike ShieldOfPath further down, LocationOf throws for the id just past the table and for a
    // negative id instead of returning a fallback.
    EXPECT_THROW(shields::LocationOf(18), win::RuntimeError);
    EXPECT_THROW(shields::LocationOf(-1), win::RuntimeError);
}

TEST_F(ShieldLocationsTest, AWatchSpecReadsBackAsTheWatchItNames) {
    // The negative window -5 checks that the window field keeps its sign through the text and
    // back.
    for (win::LONG hWnd : {1234, -5}) {
        for (int id = 0; id < shields::kShieldPathCount; ++id) {
            const shields::ShieldLocation location = shields::LocationOf(id);
            const auto read = shields::ParseWatchSpec(shields::WatchSpec(location, hWnd));
            ASSERT_TRUE(read.has_value()) << id;
            EXPECT_TRUE(shields::SameWatch(*read, {location, hWnd})) << id;
            EXPECT_EQ(read->Location.sPath, location.sPath);
            EXPECT_EQ(read->Location.Shield, location.Shield);
            EXPECT_EQ(read->iTextBoxhWnd, hWnd);
        }
    }
    // How a stop finds its watchers: the same window, the location's path without regard to case.
    const shields::WatchTarget started{shields::LocationOf(6), 1234};
    // Each spec text is parsed and compared with started. The result shows which fields must match
    // exactly.
    struct Case {
        const char* watchText;
        bool same;
    } cases[] = {
        {"FOLDER#c:\\documents and settings\\user\\start menu\\programs\\startup\\#1#1234#6", true},
        {"folder#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#1#1234#6", true},
        {"FOLDER#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#1#4321#6", false},
        {"FOLDER#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#1#1234#7", false},
        {"FOLDER#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#0#1234#6", false},
        {"REG#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup\\#1#1234#6", false},
        {"FOLDER#C:\\Documents and Settings\\User\\Start Menu\\Programs\\Startup2\\#1#1234#6", false},
    };
    // By these cases the path and the kind word match without regard to case. A different window
    // (4321), id (7), middle digit (0), kind (REG) or path (Startup2) each make a different watch.
    for (const auto& c : cases) {
        const auto read = shields::ParseWatchSpec(c.watchText);
        ASSERT_TRUE(read.has_value()) << c.watchText;
        EXPECT_EQ(shields::SameWatch(*read, started), c.same) << c.watchText;
    }
    // An unknown kind and an empty text give no value rather than throwing.
    EXPECT_FALSE(shields::ParseWatchSpec("DISK#C:\\#0#1234#3").has_value());
    EXPECT_FALSE(shields::ParseWatchSpec("").has_value());
}

TEST_F(ShieldLocationsTest, ShieldsOwnTheirLocations) {
    // Each shield's ids as LocationsOfShield lists them, in ascending order. ALL_MONITOR owns
    // none.
    struct Case {
        SHEILD_TYPE shield;
        std::vector<std::int16_t> ids;
    } cases[] = {
        {STARTUP_MONITOR, {0, 1, 2, 3, 4, 5, 6, 7}},
        {FAVORITES_MONITOR, {8, 9}},
        {IEHIJACK, {10}},
        {ACTIVEX, {11}},
        {ALL_MONITOR, {}},
        {Hosts, {13}},
        {BHO, {14}},
        {IE_TOOLBAR, {15}},
        {LSP, {16}},
        {SERVICES, {17}},
    };
    for (const auto& c : cases) {
        // The list must match exactly, and ShieldOfPath must map each listed id back to its
        // shield.
        EXPECT_EQ(shields::LocationsOfShield(c.shield), c.ids) << "shield " << c.shield;
        for (auto id : c.ids) EXPECT_EQ(shields::ShieldOfPath(id), c.shield);
    }
    // Id 12 (C:\WINDOWS\) belongs to Hosts although Hosts lists only 13 on Xp, so ShieldOfPath is
    // wider than the lists. Ids outside the table fall back to ALL_MONITOR instead of throwing.
    EXPECT_EQ(shields::ShieldOfPath(12), Hosts);
    EXPECT_EQ(shields::ShieldOfPath(18), ALL_MONITOR);
    EXPECT_EQ(shields::ShieldOfPath(-1), ALL_MONITOR);
    EXPECT_EQ(shields::SystemHostsFile(), "C:\\WINDOWS\\system32\\drivers\\etc\\hosts");
}

// Same fixture built on a Win98 machine.
class ShieldLocations98Test : public ShieldTest {
protected:
    ShieldLocations98Test() : ShieldTest(win::OsKind::Win98) {}
};

// On 9x the hosts shield watches the Windows folder (id 12) instead of etc (13). The system file
// is C:\WINDOWS\hosts.sam, and the engine keeps its copy under the same name in its own folder.
TEST_F(ShieldLocations98Test, HostsWatchesTheWindowsFolderOnly) {
    EXPECT_EQ(shields::LocationsOfShield(Hosts), std::vector<std::int16_t>{12});
    EXPECT_EQ(shields::SystemHostsFile(), "C:\\WINDOWS\\hosts.sam");
    EXPECT_EQ(shields::HostsCopyFile(), std::string(kEngineFolder) + "\\hosts.sam");
    EXPECT_EQ(shields::HostsWatchedFolder(), "C:\\WINDOWS\\");
}

}  // namespace
