/*
 * Builds the PageServices of the running program. Each callback looks up frmMain::Current() when
 * it runs, so it does nothing, or returns 0, once the main window is gone. Shield control comes
 * from whatever SetProgramShields installed; otherwise a fallback reads and switches shields
 * through the main window's settings. The tooltip is one window, made on first use.
 */
#include "program/tools/ProgramPageServices.h"

#include <memory>

#include "program/platform/frmTooltip.h"
#include "program/shell/frmMain.h"

namespace modTools {

namespace {

using vantrell::shell::frmMain;

// The shell's flags of running shields, until the program puts in the settings model's record:
// stopping and starting again leaves the record as it was, unless the shield fails to start, which
// the record then shows.
class SettingsShields final : public RunningShields {
public:
    // Only the three kinds with a flag in ShieldRunningFlags can read as running. Any other kind,
    // or a missing main window, reads as not running.
    bool IsRunning(SHEILD_TYPE iSheild) override {
        frmMain* main = frmMain::Current();
        if (main == nullptr) return false;
        const vantrell::shell::ShieldRunningFlags& running = main->Settings().ShieldRunning();
        switch (iSheild) {
        case vantrell::STARTUP_MONITOR: return running.StartUp;
        case vantrell::IEHIJACK: return running.Hijack;
        case vantrell::FAVORITES_MONITOR: return running.Favorites;
        default: return false;
        }
    }
    void Stop(SHEILD_TYPE iSheild) override { Switch(iSheild, false); }
    void Start(SHEILD_TYPE iSheild) override { Switch(iSheild, true); }

private:
    static void Switch(SHEILD_TYPE iSheild, bool bOn) {
        if (frmMain* main = frmMain::Current()) main->Settings().SwitchShield(iSheild, bOn);
    }
};

// Set by SetProgramShields. While it is null, ProgramPageServices hands out the settings fallback.
RunningShields* g_programShields = nullptr;

vantrell::program::frmTooltip& Tip() {
    // Made on the first ShowTip or HideTip and kept for the rest of the program.
    static std::unique_ptr<vantrell::program::frmTooltip> tip;
    if (!tip) tip = std::make_unique<vantrell::program::frmTooltip>();
    return *tip;
}

}  // namespace

void SetProgramShields(RunningShields* shields) {
    g_programShields = shields;
    // Services() gets the same pointer, so both paths use the same shields.
    Services().Shields = shields;
}

PageServices ProgramPageServices() {
    PageServices s;
    // Without a main window every member stays empty, which also keeps the hWnd read below away
    // from a null pointer.
    if (frmMain::Current() == nullptr) return s;
    s.SetMainVar = [](const std::string& name, const std::string& value) {
        if (frmMain* main = frmMain::Current()) main->SetMainVar(name, value);
    };
    s.ShowMessage = [](long buttons, long icon, const std::string& text, const std::string& title,
                       const std::string& left, const std::string& middle, const std::string& right) -> long {
        frmMain* main = frmMain::Current();
        return main == nullptr ? 0 : main->ShowMessage(buttons, icon, text, title, left, middle, right);
    };
    s.GotoFrame = [](const std::string& clip, int frame) {
        if (frmMain* main = frmMain::Current()) main->Window().Flash().TGotoFrame(clip, frame);
    };
    s.ShowTip = [](const std::string& text) {
        Tip().SetText(QString::fromLocal8Bit(text.c_str()));
        Tip().ShowTip();
    };
    s.HideTip = [] { Tip().HideTip(); };
    // One fallback object is shared by every call; it holds no state of its own.
    static SettingsShields flags;
    s.Shields = g_programShields != nullptr ? g_programShields : &flags;
    // The handle is captured now, while the callbacks above look up the main window again on each
    // call.
    s.hWnd = frmMain::Current()->Window().Hwnd();
    return s;
}

}  // namespace modTools
