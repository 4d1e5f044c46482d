#pragma once
// A settings front end for the shell's tests, as far as the shell itself needs one: the values
// the start-up, the schedule, the home page and the tray read and write, kept
// under "HKEY_CURRENT_USER\Software\Vantrell\Settings" as texts, and the allowed, blocked and
// quarantine lists read from their files and folders. It writes no movie variables and starts
// no shield at load.
#include "program/modules/LangMessages.h"
#include "program/shell/SettingsFront.h"
#include "program/engine/ShellEngine.h"
#include "os/types/WinTypes.h"
#include "tests/support/ShellDefaults.h"

namespace vantrell::shell {

class ShellSettingsStore : public SettingsFront {
public:
    // `hTextBox` is the window the shields report to.
    ShellSettingsStore(engine_client::ShellEngine& engine, win::HWND hTextBox) : engine_(engine), hTextBox_(hTextBox) {}

    ProgramSettingsRecord& ProgramSettings() override { return settings_; }
    // The language texts in the language of the settings.
    const LangMessages& Lang() const { return lang_; }
    ShieldRunningRecord& ShieldRunning() override { return running_; }

    void LoadSettings(bool bStartUp) override;
    void SaveSettings() override;
    void SetSettingsIntoFlash() override {}
    void LoadLanguages() override {}

    std::vector<std::string> ReadList(LIST_TYPE iList) override;
    void AddItemToList(LIST_TYPE iList, const std::string& sItem) override;
    void RemoveItemFromList(LIST_TYPE iList, const std::string& sItem) override;
    std::string GetItemByIndex(const std::string& sIndex, LIST_TYPE iList) override;
    std::string GetFullItemByIndex(const std::string& sIndex, LIST_TYPE iList) override;
    void ClearList(LIST_TYPE iList) override;

    void SwitchShield(SHEILD_TYPE iSheild, bool bOn) override;
    bool IsShieldRunning(SHEILD_TYPE iSheild) const override {
        switch (iSheild) {
        case STARTUP_MONITOR: return running_.StartUp;
        case IEHIJACK: return running_.Hijack;
        case FAVORITES_MONITOR: return running_.Favorites;
        default: return false;
        }
    }

    // "\AList.lst" or "\BList.lst" of the program folder; "" for the other lists.
    static std::string ListFile(LIST_TYPE iList);

private:
    void WriteList(LIST_TYPE iList, const std::vector<std::string>& items);

    engine_client::ShellEngine& engine_;
    win::HWND hTextBox_;
    ProgramSettingsRecord settings_ = test::ShellDefaults();
    ShieldRunningRecord running_;
    LangMessages lang_{settings_.Language};
};

}  // namespace vantrell::shell
