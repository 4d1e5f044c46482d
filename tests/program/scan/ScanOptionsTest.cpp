// The engine options of each scan mode and the custom flag list.
#include "program/scan/ScanOptions.h"

#include <gtest/gtest.h>

#include "tests/support/ShellDefaults.h"

namespace {

using namespace vantrell::scan;

TEST(ScanOptionsTest, EachModeSetsItsOptionsInTheirOrder) {
    vantrell::ProgramSettingsRecord s = vantrell::test::ShellDefaults();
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
    const auto b = [](const char* n, bool v) { return EngineOption{n, v, ""}; };
    EXPECT_EQ(ModeOptions(0, s, "C:\\WINDOWS"),
              (std::vector<EngineOption>{b("IsDeepMode", false), b("IsScanMemory", true), b("IsScanReg", false),
                                         b("IsScanCookies", true), b("IsScanFilesFolders", false),
                                         b("IsAdvanced", true), b("IsScanAllusersAccounts", false)}));
    EXPECT_EQ(ModeOptions(1, s, "D:\\WINNT"),
              (std::vector<EngineOption>{b("IsDeepMode", true), b("IsScanMemory", true), b("IsScanReg", false),
                                         b("IsScanCookies", true), b("IsDeepCustomScanMemory", true),
                                         b("IsScanFilesFolders", false), EngineOption{"AddCustomFolderPath", false, "D:\\"},
                                         b("IsAdvanced", true), b("IsScanAllusersAccounts", false)}));
    EXPECT_EQ(ModeOptions(2, s, "C:\\WINDOWS"),
              (std::vector<EngineOption>{b("IsDeepMode", false), b("IsCustomScan", true), b("IsScanMemory", false),
                                         b("IsDeepCustomScanMemory", true), b("IsScanReg", true),
                                         b("IsDeepCustomScanRegistry", true), b("IsScanCookies", true),
                                         b("IsScanFilesFolders", true), b("IsAdvanced", true)}));
    EXPECT_TRUE(ModeOptions(3, s, "C:\\WINDOWS").empty());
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
    for (const auto& c : cases) {
        vantrell::ProgramSettingsRecord s = vantrell::test::ShellDefaults();
        s.IsScanMemoryCustom = false;
        s.IsScanCustomMemoryDeep = false;
        s.IsScanRegistryCustom = false;
        s.IsScanCustomRegistryDeep = false;
        s.IsScanFilesFoldersCustom = false;
        EXPECT_EQ(ParseCustomFlags(c.list, s), c.ok) << c.list;
        EXPECT_EQ(s.IsScanMemoryCustom, c.memory) << c.list;
        EXPECT_EQ(s.IsScanCustomMemoryDeep, c.memoryDeep) << c.list;
        EXPECT_EQ(s.IsScanRegistryCustom, c.registry) << c.list;
        EXPECT_EQ(s.IsScanCustomRegistryDeep, c.registryDeep) << c.list;
        EXPECT_EQ(s.IsScanFilesFoldersCustom, c.files) << c.list;
    }
}

}  // namespace
