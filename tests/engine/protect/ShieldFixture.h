#pragma once
// A machine of its own with the engine's folder and the error log switched on, and the small
// registry and file steps the shield tests make.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "os/registry/Registry.h"
#include "os/types/RuntimeError.h"
#include "os/types/WinError.h"
#include "tests/support/RegistrySteps.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

// The name the shield tests know PutText by.
inline void SetText(const std::string& keyPath, const std::string& name, const std::string& text) {
    PutText(keyPath, name, text);
}

// One change record as a line, so expected changes read as a table.
inline std::string Describe(const ALERT_INFO& a) {
    return std::to_string(a.Shield_type) + "|" + a.Shield_Path + "|" + std::to_string(a.Path_ID) + "|" +
           a.sAlertItem + "|" + a.sAlertItemReg.RegPath + "|" + a.sAlertItemReg.RegKeyName + "|" +
           a.sAlertItemReg.RegValueName + "|" + a.sAlertItemReg.RegValueValue + "|" + a.sOriginalItem + "|" +
           a.SAlertItemType;
}

inline const char* const kEngineFolder = "C:\\Program Files\\Vantrell";
inline const char* const kLogFolder = "C:\\Logs";

class ShieldTest : public ::testing::Test {
protected:
    explicit ShieldTest(win::OsKind os = win::OsKind::Xp) : machine(std::make_unique<TestMachine>(os)) {
        std::filesystem::create_directories(machine->Host(kEngineFolder));
        TurnOnLogs(*machine, kLogFolder);
    }

    std::string ErrorLog() const {
        const auto path = machine->Host(std::string(kLogFolder) + "\\Errors.txt");
        return std::filesystem::exists(path) ? machine->ReadFile(std::string(kLogFolder) + "\\Errors.txt") : "";
    }

    std::unique_ptr<TestMachine> machine;
};

}  // namespace vantrell::test
