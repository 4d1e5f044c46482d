#pragma once
// A machine of its own with the engine's folder and the error log switched on, and the small
// registry and file steps the shield tests make.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ShieldRecords.h"
#include "os/Registry.h"
#include "os/RuntimeError.h"
#include "os/WinError.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

inline void SetText(const std::string& keyPath, const std::string& name, const std::string& text) {
    win::HKEY root = nullptr;
    std::string subKey;
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ASSERT_EQ(win::RegSetValueEx(key, name.c_str(), 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(text.c_str()),
                                 static_cast<win::DWORD>(text.size() + 1)),
              0);
    win::RegCloseKey(key);
}

inline void DeleteValue(const std::string& keyPath, const std::string& name) {
    win::HKEY root = nullptr;
    std::string subKey;
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegOpenKeyEx(root, subKey.c_str(), 0, win::KEY_ALL_ACCESS, &key), 0);
    ASSERT_EQ(win::RegDeleteValue(key, name.c_str()), 0);
    win::RegCloseKey(key);
}

inline void MakeKey(const std::string& keyPath) {
    win::HKEY root = nullptr;
    std::string subKey;
    ASSERT_TRUE(win::SplitRegistryPath(keyPath, root, subKey));
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(root, subKey.c_str(), 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    win::RegCloseKey(key);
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
    explicit ShieldTest(win::OsKind os = win::OsKind::Xp) : machine(std::make_unique<TestMachine>(MakeOptions(os))) {
        std::filesystem::create_directories(machine->Host(kEngineFolder));
        std::filesystem::create_directories(machine->Host(kLogFolder));
        const std::string settings = "HKEY_CURRENT_USER\\Software\\Vantrell\\Settings\\General Settings";
        SetText(settings, "Is Save Logs", "True");
        SetText(settings, "Log Files Path", kLogFolder);
    }

    std::string ErrorLog() const {
        const auto path = machine->Host(std::string(kLogFolder) + "\\Errors.txt");
        return std::filesystem::exists(path) ? machine->ReadFile(std::string(kLogFolder) + "\\Errors.txt") : "";
    }

    static win::MachineOptions MakeOptions(win::OsKind os) {
        win::MachineOptions options;
        options.os = os;
        return options;
    }

    std::unique_ptr<TestMachine> machine;
};

}  // namespace vantrell::test
