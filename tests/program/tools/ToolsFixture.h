/*
 * Gives the tools tests a TestMachine for a chosen Windows kind, plus an error list that a
 * reporter fills for as long as the fixture lives, and helpers that flatten tool lists into
 * strings the tests can compare. ToolsEngineTest adds the built engine: SetUp installs it into the
 * same machine and initializes COM, and TearDown releases COM. FailingEngine's backup, restore and
 * file removal all fail, so the pages can be driven down their failure paths. The path constants
 * name the hosts file, the Run keys and the browser helper keys that the tests seed and check.
 */
#pragma once
// A test machine for the tools: the program folder set, errors collected, registry and file steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "common/modFileFolder.h"
#include "os/shell/CsidlFolders.h"
#include "program/modules/modMain.h"
#include "program/tools/ToolRecords.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

inline constexpr const char* kAppFolder = "C:\\Program Files\\Vantrell";
inline constexpr const char* kHostsFile = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";
inline constexpr const char* kUserRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kMachineRun = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kBho =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
inline constexpr const char* kToolbar = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
inline constexpr const char* kHelper = "{11111111-2222-3333-4444-555555555555}";

class ToolsTest : public ::testing::Test {
protected:
    // Each report becomes one "method|number|description|extra" line, so a test can check which
    // method reported, for example the "ParseFSCommand|" prefix that the page tests look for.
    explicit ToolsTest(win::OsKind os = win::OsKind::Xp) : m(os) {
        SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            errors.push_back(method + "|" + std::to_string(e.Number) + "|" + e.Description + "|" + extra);
        });
    }
    ~ToolsTest() override {
        // The reporter's lambda captures this, so it is cleared here and no later report can reach
        // a destroyed fixture.
        SetErrorReporter(nullptr);
    }

    // These are resolved through modFileFolder on every call rather than stored when the fixture
    // is built.
    static std::string UserStartup() { return modFileFolder::getFolderIDLocation(win::CSIDL_STARTUP); }
    static std::string CommonStartup() { return modFileFolder::getFolderIDLocation(win::CSIDL_COMMON_STARTUP); }
    // A class registered with an in-process server.
    static void RegisterClass(const std::string& id, const std::string& name, const std::string& module) {
        PutText("HKEY_CLASSES_ROOT\\CLSID\\" + id, "", name);
        PutText("HKEY_CLASSES_ROOT\\CLSID\\" + id + "\\InprocServer32", "", module);
    }
    static std::string Item(const modTools::TOOL_ITEM& i) {
        // All five fields are always joined by " | ", empty ones included, so each field keeps its
        // place in the string and a missing detail shows as an empty slot.
        return i.Name + " | " + i.Details + " | " + i.Path + " | " + i.RegKey + " | " + i.Id;
    }
    static std::vector<std::string> Items(const modTools::TOOL_LIST& list) {
        std::vector<std::string> out;
        // The strings keep the list's own order, so comparing them also checks the order of the
        // items.
        for (const auto& i : list.Items) out.push_back(Item(i));
        return out;
    }

    TestMachine m;
    std::vector<std::string> errors;
};

}  // namespace vantrell::test

#include "os/com/ComApartment.h"
#include "program/engine/ComToolEngine.h"
#include "tests/support/InstalledEngine.h"

namespace vantrell::test {

// The built Engine installed and registered in the test's machine, reached through COM.
class ToolsEngineTest : public ToolsTest {
protected:
    explicit ToolsEngineTest(win::OsKind os = win::OsKind::Xp) : ToolsTest(os) {}
    void SetUp() override {
        // An ASSERT in SetUp ends the test at once, so COM is never initialized when the engine
        // fails to install.
        ASSERT_EQ(InstallEngine(m, VANTRELL_ENGINE_LIBRARY), 0);
        ASSERT_TRUE(win::SUCCEEDED(win::CoInitialize(nullptr)));
        // The flag is set only after CoInitialize succeeds, so TearDown calls CoUninitialize only
        // to balance a successful start.
        com_ = true;
    }
    void TearDown() override {
        if (com_) win::CoUninitialize();
    }

    // The tools' engine: the registered Engine through COM.
    engine_client::ComToolEngine toolEngine;

private:
    bool com_ = false;
};

// An engine whose archives are never written nor restored.
class FailingEngine : public engine_client::ToolEngine {
public:
    long Backup(const std::vector<std::string>&, const std::vector<std::string>&, const std::string&,
                const std::string&) override {
        // Any nonzero result counts as failure: the backup notice test depends on this code to get
        // the failure text instead of the success text.
        return 2002;
    }
    long Restore(const std::string&, const std::string&) override { return 2002; }
    bool RemoveFile(win::HWND, const std::string&) override { return false; }
};

}  // namespace vantrell::test
