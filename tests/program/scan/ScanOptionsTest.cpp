// The scan properties of each scan mode, the custom flag list, and each scan switch of the
// settings reaching its ScanEngine property.
#include "program/scan/ScanOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "os/com/ComApartment.h"
#include "tests/support/InstalledEngine.h"
#include "tests/support/ShellDefaults.h"
#include "tests/support/TestMachine.h"

namespace {

using namespace vantrell::scan;
using vantrell::engine_client::ScanProperties;
using Settings = vantrell::ProgramSettingsRecord;

TEST(ScanOptionsTest, EachModeSetsItsProperties) {
    // Each plain switch is set opposite to its custom twin (memory on but custom memory off,
    // registry off but custom registry on), so each expected result shows which group of switches
    // a mode reads.
    Settings s = vantrell::test::ShellDefaults();
    s.IsScanMemory = true;
    s.IsScanRegistry = false;
    s.IsScanCookies = true;
    s.IsScanFilesFolders = false;
    s.IsAdvancedScan = true;
    s.IsScanAllUsers = false;
    s.IsScanMemoryCustom = false;
    s.IsScanCustomMemoryDeep = true;
    s.IsScanRegistryCustom = true;
    s.IsScanCustomRegistryDeep = true;
    s.IsScanFilesFoldersCustom = true;
    ScanProperties quick;
    quick.IsDeepMode = false;
    quick.IsScanMemory = true;
    quick.IsScanReg = false;
    quick.IsScanCookies = true;
    quick.IsScanFilesFolders = false;
    quick.IsAdvanced = true;
    quick.IsScanAllusersAccounts = false;
    // Mode 0 copies the plain switches and turns deep mode off, leaving the custom depth
    // properties and the folder list at their defaults.
    EXPECT_EQ(ModeOptions(0, s, "C:\\WINDOWS"), quick);
    ScanProperties deep = quick;
    deep.IsDeepMode = true;
    deep.IsDeepCustomScanMemory = true;
    deep.CustomFolderPaths = {"D:\\"};
    // Mode 1 adds deep mode and memory depth. Given the Windows folder "D:\\WINNT", it is expected
    // to give the one custom folder "D:\\", the root of that drive.
    EXPECT_EQ(ModeOptions(1, s, "D:\\WINNT"), deep);
    ScanProperties custom;
    custom.IsDeepMode = false;
    custom.IsCustomScan = true;
    custom.IsScanMemory = false;
    custom.IsDeepCustomScanMemory = true;
    custom.IsScanReg = true;
    custom.IsDeepCustomScanRegistry = true;
    custom.IsScanCookies = true;
    custom.IsScanFilesFolders = true;
    custom.IsAdvanced = true;
    // Mode 2 takes memory, registry, their depths and files from the custom switches, but cookies
    // and advanced still come from the plain ones, and all-users accounts is left at its default.
    EXPECT_EQ(ModeOptions(2, s, "C:\\WINDOWS"), custom);
    // Mode 3 sets none of the scan properties.
    EXPECT_EQ(ModeOptions(3, s, "C:\\WINDOWS"), ScanProperties());
    s.IsSuspendMemoryProcess = true;
    // Only the memory-suspend switch reaches the properties in every mode, mode 3 included.
    EXPECT_TRUE(ModeOptions(3, s, "C:\\WINDOWS").IsSuspendMemPro);
}

TEST(ScanOptionsTest, TheCustomFlagsReadItemsZeroOneThreeFourAndSix) {
    const struct {
        const char* list;
        bool ok, memory, memoryDeep, registry, registryDeep, files;
    } cases[] = {
        // memory on and deep, registry on and not deep, files off; items 2 and 5 play no part.
        {"true,false,x,1,TRUE,y,false", true, true, true, true, false, false},
        {" 1 , 1 ,,true,0,,TRUE", true, true, false, true, true, true},
        // A capital T is not "true": memory off, its depth kept.
        {"True,false,x,false,false,y,1", true, false, false, false, false, true},
        {"true,false,x,1,TRUE,y", false, false, false, false, false, false},
        {"", false, false, false, false, false, false},
        {"true,false,x,1,TRUE,y,fal\x01se", false, false, false, false, false, false},
    };
    // In these rows, a depth item is read inverted and only when its scan item is on: "false"
    // after a "true" memory item makes memory deep, while " 1 " makes it not deep. "true", "TRUE",
    // "1" and padded " 1 " count as on.
    for (const auto& c : cases) {
        Settings s = vantrell::test::ShellDefaults();
        s.IsScanMemoryCustom = false;
        s.IsScanCustomMemoryDeep = false;
        s.IsScanRegistryCustom = false;
        s.IsScanCustomRegistryDeep = false;
        s.IsScanFilesFoldersCustom = false;
        // A list with six items, an empty list or a list with a control character fails and leaves
        // all five switches false, even where its earlier items were good.
        EXPECT_EQ(ParseCustomFlags(c.list, s), c.ok) << c.list;
        EXPECT_EQ(s.IsScanMemoryCustom, c.memory) << c.list;
        EXPECT_EQ(s.IsScanCustomMemoryDeep, c.memoryDeep) << c.list;
        EXPECT_EQ(s.IsScanRegistryCustom, c.registry) << c.list;
        EXPECT_EQ(s.IsScanCustomRegistryDeep, c.registryDeep) << c.list;
        EXPECT_EQ(s.IsScanFilesFoldersCustom, c.files) << c.list;
    }
}

// The settings' scan switches through ModeOptions and the client's Scanner to a ScanEngine that
// writes down each property it is given (the scan pages' fake engine).
class ScanPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM must be started on the test's thread before a Scanner makes its engine, and the two
        // variables give the fake engine its mode and the file it writes properties to.
        ASSERT_EQ(win::CoInitialize(nullptr), win::S_OK);
        ASSERT_EQ(vantrell::test::InstallEngine(m, VANTRELL_SCAN_FAKE_ENGINE), 0);
        setenv("VANTRELL_FAKE_ENGINE", "slow:0", 1);
        setenv("VANTRELL_FAKE_ENGINE_TAKEN", taken.c_str(), 1);
    }
    void TearDown() override {
        // The variables are unset in the reverse order of SetUp, and CoUninitialize matches the
        // CoInitialize there.
        unsetenv("VANTRELL_FAKE_ENGINE_TAKEN");
        unsetenv("VANTRELL_FAKE_ENGINE");
        win::CoUninitialize();
    }
    // The (property, value) pairs a new engine took for these settings, in the order it took them.
    std::vector<std::pair<std::string, std::string>> TakenFor(long rMode, const Settings& s) {
        // The fake engine appends to this file, so removing it first leaves only the lines of this
        // one call.
        std::filesystem::remove(taken);
        {
            // The Scanner is kept in its own block so it is gone before the file is read.
            vantrell::engine_client::Scanner scanner(events);
            scanner.SetProperties(ModeOptions(rMode, s, "C:\\WINDOWS"));
        }
        std::vector<std::pair<std::string, std::string>> pairs;
        std::ifstream in(taken);
        // Each line is split at its first '=', so "AddCustomFolderPath=D:\\" gives
        // ("AddCustomFolderPath", "D:\\"). A value that holds '=' is kept whole, and a line with
        // no '=' becomes a name with an empty value.
        for (std::string line; std::getline(in, line);) {
            const size_t eq = line.find('=');
            pairs.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
        }
        return pairs;
    }

    // Every scan event is ignored, because these tests read only the properties file.
    struct NoEvents : vantrell::engine_client::ScanEvents {
        void InitializeScanning(const std::string&) override {}
        void StartScanningMemory() override {}
        void StartScanningRegistry() override {}
        void StartScanningFilesFolders() override {}
        void StartScanningCookies() override {}
        void CurrentScannedProcess(const std::string&) override {}
        void CurrentScannedRegItem(const std::string&) override {}
        void CurrentScannedFileFolder(const std::string&) override {}
        void CurrentScannedCookie(const std::string&) override {}
        void SpyProcessFound() override {}
        void SpyRegItemFound() override {}
        void SpyFileFolderFound() override {}
        void SpyCookieFound() override {}
        void ScanFinished() override {}
        void ScanError(const win::ErrorInfo*, const std::string&) override {}
    } events;
    vantrell::test::TestMachine m;
    // `taken` is built from `m`, so it must be declared after `m`: members are initialised in
    // declaration order.
    const std::filesystem::path taken = m.Folder() / "taken.txt";
};

TEST_F(ScanPropertiesTest, EachScanSwitchReachesItsEnginePropertyWithItsValue) {
    using Switch = bool Settings::*;
    // Every switch a mode reads. Each row's switch is set against all the others, so a property
    // fed from another switch, or not set at all, shows.
    const Switch switches[] = {&Settings::IsScanMemory,           &Settings::IsScanRegistry,
                               &Settings::IsScanCookies,          &Settings::IsScanFilesFolders,
                               &Settings::IsAdvancedScan,         &Settings::IsScanAllUsers,
                               &Settings::IsSuspendMemoryProcess, &Settings::IsScanMemoryCustom,
                               &Settings::IsScanCustomMemoryDeep, &Settings::IsScanRegistryCustom,
                               &Settings::IsScanCustomRegistryDeep, &Settings::IsScanFilesFoldersCustom};
    const struct {
        long mode;  // 0 quick, 1 deep, 2 custom
        Switch setting;
        const char* settingName;
        const char* property;
    } rows[] = {
        {0, &Settings::IsScanMemory, "IsScanMemory", "IsScanMemory"},
        {0, &Settings::IsScanRegistry, "IsScanRegistry", "IsScanReg"},
        {0, &Settings::IsScanCookies, "IsScanCookies", "IsScanCookies"},
        {0, &Settings::IsScanFilesFolders, "IsScanFilesFolders", "IsScanFilesFolders"},
        {0, &Settings::IsAdvancedScan, "IsAdvancedScan", "IsAdvanced"},
        {0, &Settings::IsScanAllUsers, "IsScanAllUsers", "IsScanAllusersAccounts"},
        {0, &Settings::IsSuspendMemoryProcess, "IsSuspendMemoryProcess", "IsSuspendMemPro"},
        {1, &Settings::IsScanMemory, "IsScanMemory", "IsScanMemory"},
        {1, &Settings::IsScanRegistry, "IsScanRegistry", "IsScanReg"},
        {1, &Settings::IsScanCookies, "IsScanCookies", "IsScanCookies"},
        {1, &Settings::IsScanFilesFolders, "IsScanFilesFolders", "IsScanFilesFolders"},
        {1, &Settings::IsAdvancedScan, "IsAdvancedScan", "IsAdvanced"},
        {1, &Settings::IsScanAllUsers, "IsScanAllUsers", "IsScanAllusersAccounts"},
        {1, &Settings::IsSuspendMemoryProcess, "IsSuspendMemoryProcess", "IsSuspendMemPro"},
        {2, &Settings::IsScanMemoryCustom, "IsScanMemoryCustom", "IsScanMemory"},
        {2, &Settings::IsScanCustomMemoryDeep, "IsScanCustomMemoryDeep", "IsDeepCustomScanMemory"},
        {2, &Settings::IsScanRegistryCustom, "IsScanRegistryCustom", "IsScanReg"},
        {2, &Settings::IsScanCustomRegistryDeep, "IsScanCustomRegistryDeep", "IsDeepCustomScanRegistry"},
        {2, &Settings::IsScanCookies, "IsScanCookies", "IsScanCookies"},
        {2, &Settings::IsScanFilesFoldersCustom, "IsScanFilesFoldersCustom", "IsScanFilesFolders"},
        {2, &Settings::IsAdvancedScan, "IsAdvancedScan", "IsAdvanced"},
        {2, &Settings::IsSuspendMemoryProcess, "IsSuspendMemoryProcess", "IsSuspendMemPro"},
    };
    // Each row runs with both values, and all other switches get the opposite one. For example, in
    // mode 0 with IsScanRegistry true and every other switch false, IsScanReg reads "true" only if
    // it really comes from IsScanRegistry.
    for (const auto& row : rows) {
        for (const bool value : {true, false}) {
            SCOPED_TRACE(std::string(row.settingName) + " = " + (value ? "true" : "false") + " in mode " +
                         std::to_string(row.mode));
            Settings s = vantrell::test::ShellDefaults();
            for (const Switch other : switches) s.*other = !value;
            s.*row.setting = value;
            // The map keeps the last value of each property, in case one is given more than once.
            // A property never given reads "" through operator[] and fails the check.
            std::map<std::string, std::string> last;
            for (const auto& [property, taken] : TakenFor(row.mode, s)) last[property] = taken;
            EXPECT_EQ(last[row.property], value ? "true" : "false") << row.property;
        }
    }
}

// The engine's IsDeepCustomScanRegistry sets its IsDeepMode too: it is given after IsDeepMode.
TEST_F(ScanPropertiesTest, TheCustomScansRegistryDepthIsGivenAfterTheDeepMode) {
    Settings s = vantrell::test::ShellDefaults();
    s.IsScanCustomRegistryDeep = true;
    std::vector<std::string> order;
    // Only the property names are kept, in the order the engine took them.
    for (const auto& [property, value] : TakenFor(2, s)) order.push_back(property);
    const auto at = [&](const char* property) {
        return std::find(order.begin(), order.end(), property) - order.begin();
    };
    // std::find gives `order.size()` when the name is missing, so this stops the test before the
    // order check compares against a missing entry.
    ASSERT_LT(at("IsDeepCustomScanRegistry"), static_cast<long>(order.size()));
    EXPECT_LT(at("IsDeepMode"), at("IsDeepCustomScanRegistry"));
    // The database folder is expected to be the first property given.
    EXPECT_EQ(order.front(), "SetDBParentFolder");
}

}  // namespace
