// The ways the program ends: the quit dialog, the desktop session's end, and the release of the
// engine, the shields and the popups on every way out.
#include "program/shell/frmMain.h"

#include "common/ErrorTrap.h"
#include "os/files/FileSystemObject.h"
#include "program/modules/modMain.h"

namespace vantrell::shell {

// The middle button's caption is also spliced into the question, so the text and the button name
// the same action: one wording while the window shows, another while it is hidden.
void frmMain::ConfirmExit() {
    const bool visible = parts_.window->IsVisible();
    const std::string middle = Lang().GetLangMessage(visible ? LangText::Minimize : LangText::Keep);
    const std::string text = Lang().GetLangMessage(LangText::ReallyQuit) + " " + middle + " " +
                             Lang().GetLangMessage(LangText::ToSystemTray);
    const long answer = ShowMessage(3, 3, text, Lang().GetLangMessage(LangText::ReallyQuitTitle),
                                    Lang().GetLangMessage(LangText::End), middle,
                                    Lang().GetLangMessage(LangText::Cancel));
    // The box waits for an answer, and the program may end meanwhile. The answer is then dropped,
    // so nothing acts on parts that Unload has already released.
    if (ended_) return;
    // Answer 6 ends the program and 2 leaves everything as it was. Any other answer, including 0,
    // hides the window.
    if (answer == 6) {
        EndByUser();
    } else if (answer != 2) {
        parts_.window->SetVisible(false);
    }
}

void frmMain::EndByUser() {
    if (ended_) return;
    ErrorTrap trap("EndPogram");
    StopHook();
    // A failed save is trapped and logged, so Unload still runs and the process still ends.
    trap.step([&] { parts_.settings->SaveSettings(); });
    Unload();
}

// This is the end taken when the desktop session closes. Unlike EndByUser it does not stop the
// hook. On parts_.windowsMe it first starts agent.exe from the program's folder, and only if that
// file exists.
void frmMain::QueryUnload() {
    if (ended_) return;
    ErrorTrap trap("Form_QueryUnload");
    if (parts_.windowsMe) {
        trap.step([&] {
            const std::string agent = modMain::AppPath() + "\\agent.exe";
            if (win::FileSystemObject().FileExists(agent)) Run(agent, "0", modMain::AppPath(), win::SW_SHOWNORMAL);
        });
    }
    trap.step([&] { parts_.settings->SaveSettings(); });
    Unload();
}

// ended_ is set before anything is released, so calls that arrive during the release return at
// once. These can come from timers, movie commands or a box's answer. Every shell timer is
// disabled so none fires into half-released parts, and the process always ends with code 0.
void frmMain::Unload() {
    if (ended_) return;
    ended_ = true;
    for (const ShellTimer timer : kShellTimers) parts_.timers->SetEnabled(timer, false);
    ReleaseEngine();
    host_.EndProcess(0);
}

void frmMain::ReleaseEngine() {
    // The process ends whatever fails here.
    ErrorTrap trap("ReleaseEngine");
    trap.step([&] { parts_.tray->SetInTray(false); });
    trap.step([&] { parts_.engine->ReleaseLoaders(); });
    trap.step([&] { pages_.UnloadActive(); });
    // A shield is stopped only if the running record says it runs. The memory shield also needs
    // its setting enabled, and it is stopped through the settings rather than the engine.
    ShieldRunningRecord& running = parts_.settings->ShieldRunning();
    const win::HWND box = parts_.window->txtMonitor();
    if (running.StartUp) trap.step([&] { parts_.engine->StopPreDefiendSheild(STARTUP_MONITOR, box); });
    if (running.Hijack) trap.step([&] { parts_.engine->StopPreDefiendSheild(IEHIJACK, box); });
    if (running.Favorites) trap.step([&] { parts_.engine->StopPreDefiendSheild(FAVORITES_MONITOR, box); });
    if (parts_.settings->ProgramSettings().IsMemoryShieldEnabled && running.Memory)
        trap.step([&] { parts_.settings->StopMemoryShield(); });
    trap.step([&] { parts_.engine->ReleaseMonitor(); });
    trap.step([&] { popups_.UnloadAll(); });
}

}  // namespace vantrell::shell
