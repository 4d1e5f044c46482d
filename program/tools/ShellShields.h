#pragma once
// The running shields as the settings record them, switched through the engine with the hidden
// text box's handle. It stands in until the settings model offers its own record of running
// shields; only the start-up shield has a flag there yet, so the other kinds read as not running.
#include "os/WinTypes.h"
#include "program/shell/SettingsFront.h"
#include "program/shell/ShellEngine.h"
#include "program/tools/PageServices.h"

namespace modTools {

class ShellShields final : public RunningShields {
public:
    ShellShields(vantrell::shell::SettingsFront& settings, vantrell::shell::ShellEngine& engine, win::HWND hTextBox)
        : settings_(settings), engine_(engine), box_(hTextBox) {}
    bool IsRunning(SHEILD_TYPE iSheild) override;
    void Stop(SHEILD_TYPE iSheild) override { engine_.StopPreDefiendSheild(iSheild, box_); }
    void Start(SHEILD_TYPE iSheild) override { engine_.StartPreDefiendSheild(iSheild, box_); }

private:
    vantrell::shell::SettingsFront& settings_;
    vantrell::shell::ShellEngine& engine_;
    win::HWND box_;
};

}  // namespace modTools
