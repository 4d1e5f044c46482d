/*
 * Routes the main window's timer ticks, the hidden text box's commands and the tray menu's calls
 * onto the movies, pages, popups and host. Timers other than the schedule disarm themselves on
 * their tick, and a scan starts in two ticks: one turns the movie, the next starts the scan. Every
 * handler stops once `ended_` is set.
 */
#include "program/shell/frmMain.h"

#include "common/LogText.h"
#include "common/ErrorTrap.h"
#include "os/files/FileSystemObject.h"
#include "os/processes/Threads.h"
#include "program/modules/CRegister.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

// The answers of a shell that was given no alerts: the lists alone change.
class NoAlertAnswers : public AlertAnswers {
public:
    // Every alert answer is dropped, so only the list changes made by the popups take effect.
    void BlockAlert(const ALERT_INFO&, bool) override {}
    void AddToShieldData(const ALERT_INFO&) override {}
    void Thread_Resume(long) override {}
    void RemoveFromShownAlerts(const std::string&) override {}
};

// The static fallback gives `popups_` a reference that lives for the whole program even when
// `ShellParts::alerts` is null.
AlertAnswers& AnswersOf(AlertAnswers* answers) {
    static NoAlertAnswers none;
    return answers != nullptr ? *answers : none;
}

}  // namespace

void frmMain::StartHook() {
    ErrorTrap("StartHook").step([&] {
        host_.Hook(true);
    });
}

void frmMain::StopHook() {
    ErrorTrap("StopHook").step([&] {
        host_.Hook(false);
    });
}

// Member order matters here: `parts_` is built first, so the later members can read it, and
// `parts_.pages` is moved into `pages_` and is empty afterwards. `menuCalls_` is declared before
// `menu_`, so it is already built when `menu_` takes it.
frmMain::frmMain(ShellParts parts, ShellHost& host)
    : parts_(std::move(parts)),
      host_(host),
      pages_(std::move(parts_.pages), *this),
      popups_(parts_.popups, *parts_.timers, *parts_.settings, *parts_.lang, AnswersOf(parts_.alerts),
              PopupQueue::Callbacks{[this](const std::string& n, const std::string& v) { SetMainVar(n, v); },
                                    [this] {
                                        // This is the same route as `MenuCalls::ShowAlerts`,
                                        // except that the large form goes to the manage-alerts
                                        // frame.
                                        MainWindow& w = *parts_.window;
                                        if (w.ScanFrameVisible()) return;
                                        w.Flash().TGotoFrame("_root", movie::frame::RootPages);
                                        // Off the results page's frame too, or its bare page would show.
                                        w.Flash().TGotoFrame(movie::clip::StartForm, 0);
                                        w.Flash().TGotoFrame(movie::clip::LargForm, movie::frame::ManageAlerts);
                                        w.Flash().TGotoFrame(movie::clip::MainScanButton,
                                                             movie::frame::ScanButtonSettled);
                                        w.Flash().TPlay(movie::clip::SmallForm);
                                        pages_.ShowPage(page::Home);
                                    }}),
      menu_(*parts_.tray, *parts_.settings, *parts_.lang, menuCalls_) {
    // Every tick of every timer ends in `Tick`; the destructor clears this before anything else.
    parts_.timers->onTick = [this](ShellTimer timer) { Tick(timer); };
}

bool frmMain::MenuCalls::IsVisible() { return main_.parts_.window->IsVisible(); }

void frmMain::MenuCalls::Show() { main_.parts_.window->SetVisible(true); }

void frmMain::MenuCalls::SetForeground() { main_.parts_.window->SetForeground(); }

// Only the first stage is armed; its tick arms `QuickScan2`.
void frmMain::MenuCalls::ArmQuickScan() { main_.parts_.timers->SetEnabled(ShellTimer::QuickScan1, true); }

void frmMain::MenuCalls::ArmEnd() { main_.parts_.timers->SetEnabled(ShellTimer::End, true); }

void frmMain::MenuCalls::ShowAlerts() {
    MainWindow& w = *main_.parts_.window;
    // The scan panel holds the page until the user proceeds; off the settings frame, or the
    // settings would stay on screen.
    if (w.ScanFrameVisible()) return;
    w.Flash().TGotoFrame("_root", movie::frame::RootPages);
    // Off the results page's frame too, or its bare page would show.
    w.Flash().TGotoFrame(movie::clip::StartForm, 0);
    w.Flash().TGotoFrame(movie::clip::LargForm, movie::frame::Alerts);
    w.Flash().TGotoFrame(movie::clip::MainScanButton, movie::frame::ScanButtonSettled);
    w.Flash().TPlay(movie::clip::SmallForm);
    // Whatever page was open, the window ends on the Home page.
    main_.pages_.ShowPage(page::Home);
}

// Unlike the alerts route, the large form is played instead of being sent to a frame, and the
// start form is left as it is.
void frmMain::MenuCalls::ShowSettings() {
    MainWindow& w = *main_.parts_.window;
    if (w.ScanFrameVisible()) return;
    w.Flash().TGotoFrame("_root", movie::frame::RootSettings);
    w.Flash().TGotoFrame(movie::clip::MainScanButton, movie::frame::ScanButtonSettled);
    w.Flash().TPlay(movie::clip::LargForm);
    w.Flash().TPlay(movie::clip::SmallForm);
    main_.pages_.ShowPage(page::Home);
}

void frmMain::MenuCalls::Notify(const std::string& sMessage) {
    main_.ShowMessage(1, 3, sMessage, main_.Lang().GetLangMessage(LangText::ProgramTitle), "",
                      main_.Lang().GetLangMessage(LangText::Ok), "");
}

frmMain::~frmMain() {
    // Cleared first so that no tick reaches this object while the popups are being unloaded.
    parts_.timers->onTick = nullptr;
    popups_.UnloadAll();
}

void frmMain::Log(const std::string& sLine) { parts_.engine->LoggString(sLine); }

bool frmMain::Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) {
    return host_.Run(sFile, sArgs, sFolder, iShow);
}

std::string frmMain::BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) {
    return host_.BrowseForFolder(sTitle, sStartFolder);
}

void frmMain::ShowTip(const std::string& sText) {
    host_.ShowTip(sText);
}

void frmMain::HideTip() {
    host_.HideTip();
}

void frmMain::Yield(int iTimes) {
    // Each pass pumps pending messages once, which gives the movies time to draw a frame change
    // before the next step.
    for (int i = 0; i < iTimes; ++i) modMain::PumpMessages();
}

void frmMain::SetMainVar(const std::string& sName, const std::string& sValue) {
    parts_.window->Flash().SetVariable(sName, sValue);
}

void frmMain::SetScanVar(const std::string& sName, const std::string& sValue) {
    parts_.window->Flash2().SetVariable(sName, sValue);
}

long frmMain::ShowMessage(long iNumberOfButtons, long miTYpe, const std::string& sMessage, const std::string& sTitle,
                          const std::string& sLeft, const std::string& sMiddle, const std::string& sRight,
                          const std::string& sDefault) {
    std::string returned;
    // The returned text is discarded, and the main window is passed as the owner.
    return popups_.ShowMessage(1, 1, iNumberOfButtons, miTYpe, sMessage, sTitle, sLeft, sMiddle, sRight,
                               parts_.window->Hwnd(), returned, sDefault);
}

long frmMain::ShowAlert(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                        const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                        const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                        const std::string& sAlertItem) {
    return popups_.ShowAlert(ShowType, 1, alert, iNumberOfButtons, miTYpe, sMessage, sTitle, sLeft, sMiddle, sRight,
                             sAlertString, sAlertItem, 0);
}

bool frmMain::StartUpdater(const std::string& sArgs) {
    const std::string updater = modMain::AppPath() + "\\update.exe";
    // This returns true as soon as the file exists, whatever `Run` answers below.
    if (!win::FileSystemObject().FileExists(updater)) {
        Log("The updater is not installed: " + updater);
        return false;
    }
    Run(updater, sArgs, modMain::AppPath(), win::SW_SHOWNORMAL);
    return true;
}

void frmMain::UpdateAsked() {
    if (StartUpdater()) return;
    ShowMessage(1, 2, Lang().GetLangMessage(LangText::NoUpdater), Lang().GetLangMessage(LangText::ProgramTitle), "",
                Lang().GetLangMessage(LangText::Ok), "");
}

// ---- Text box, timers ----

void frmMain::txtMonitor_Change(const std::string& sText) {
    if (ended_) return;
    // An empty text changes nothing, for example when the box has just been cleared.
    if (sText.empty()) return;
    if (sText == "SHOW_IF_IN_TRAY") {
        // The window is shown on the `tmrShow` tick rather than here, outside this text-change
        // handler.
        parts_.timers->SetEnabled(ShellTimer::Show, true);
    } else if (sText == "SCAN_DEEP") {
        if (ScanRunning())
            Log("A deep scan was asked for while a scan runs; the request is ignored.");
        else
            parts_.timers->SetEnabled(ShellTimer::Command, true);
    } else if (sText.size() <= 3 && sText.find_first_not_of("-0123456789") == std::string::npos) {
        ErrorTrap("txtMonitor_Change").step([&] {
            host_.ShieldChanged(sText);
        });
    } else {
        // Refused text is logged with its control characters escaped and cut to `kLoggedTextMax`.
        Log("txtMonitor: refused the text [" + EscapeControlCharacters(sText, kLoggedTextMax, true) + "]");
    }
}

void frmMain::MainMovieTo(int iLargForm, bool bRoot) {
    player::MoviePlayer& flash = parts_.window->Flash();
    if (bRoot) flash.TGotoFrame("_root", movie::frame::RootPages);
    flash.TGotoFrame(movie::clip::LargForm, iLargForm);
    // When the root is moved to the pages, the start buttons are reset as well; a quick scan
    // leaves the root where it is.
    if (bRoot) {
        SetMainVar(movie::variable::startBtns, "0");
        SetMainVar(movie::variable::startBtnStatus, "1");
    }
}

void frmMain::LaunchScan(bool bDeep, int iStage) {
    const char* what = bDeep ? "deep" : "quick";
    if (ScanRunning()) {
        Log(std::string("A ") + what + " scan is due while a scan runs; it is not started.");
        return;
    }
    ErrorTrap trap(bDeep ? (iStage == 1 ? "tmrCommand" : "tmrCommand2")
                         : (iStage == 1 ? "tmrQuickScan1" : "tmrQuickScan2"));
    // In stage 1, the movie goes to the scan frame, is given nine pumps to draw it, and the second
    // stage is armed one second later. For example: `tmrCommand` leads to `tmrCommand2`, which
    // starts the deep scan.
    if (iStage == 1) {
        trap.step([&] { MainMovieTo(movie::frame::Scan, bDeep); });
        Yield(9);
        parts_.timers->SetEnabled(bDeep ? ShellTimer::Command2 : ShellTimer::QuickScan2, true);
        return;
    }
    trap.step([&] { pages_.ShowPage(page::Scan); });
    Yield(9);
    // The pumps above can end the program, so the scan is not started after an end.
    if (ended_) return;
    trap.step([&] { pages_.ParseFSCommand(bDeep ? movie::command::ScanDeep : movie::command::ScanQuick, ""); });
}

void frmMain::Tick(ShellTimer timer) {
    if (ended_) return;
    // Every timer except the schedule is disarmed before it is handled, so each arming gives one
    // tick, even when the handler arms it again.
    if (timer != ShellTimer::Schedule) parts_.timers->SetEnabled(timer, false);
    switch (timer) {
    case ShellTimer::Schedule: {
        const ProgramSettingsRecord& s = parts_.settings->ProgramSettings();
        // The schedule stops repeating once neither a scan schedule nor an update time is set, but
        // this last tick still runs the clock.
        if (s.ScheduleType == 0 && !s.IsUpdateAtTime) parts_.timers->SetEnabled(ShellTimer::Schedule, false);
        const auto due = clock_.Tick(s, host_.Now());
        if (due.scan) {
            if (ScanRunning()) {
                Log("A scheduled scan is due while a scan runs; it is not started.");
            } else {
                // A due scan first shows the window, and then goes through the same two-stage deep
                // scan as "SCAN_DEEP".
                if (!parts_.window->IsVisible()) parts_.window->SetVisible(true);
                parts_.timers->SetEnabled(ShellTimer::Command, true);
            }
        }
        if (due.update) {
            if (!parts_.window->IsVisible()) parts_.window->SetVisible(true);
            StartUpdater();
        }
        break;
    }
    case ShellTimer::Command: LaunchScan(true, 1); break;
    case ShellTimer::Command2: LaunchScan(true, 2); break;
    case ShellTimer::QuickScan1: LaunchScan(false, 1); break;
    case ShellTimer::QuickScan2: LaunchScan(false, 2); break;
    case ShellTimer::Show: parts_.window->SetVisible(true); break;
    case ShellTimer::End: EndByUser(); break;
    case ShellTimer::Unload: popups_.UnloadPending(); break;
    }
}

const char* NameOf(ShellTimer timer) {
    switch (timer) {
    case ShellTimer::Schedule: return "tmr_Schedule";
    case ShellTimer::Command: return "tmrCommand";
    case ShellTimer::Command2: return "tmrCommand2";
    case ShellTimer::QuickScan1: return "tmrQuickScan1";
    case ShellTimer::QuickScan2: return "tmrQuickScan2";
    case ShellTimer::Show: return "tmrShow";
    case ShellTimer::End: return "tmrEnd";
    case ShellTimer::Unload: return "tmrUnload";
    }
    // Reached only for a value outside the enum, which gets an empty name.
    return "";
}

}  // namespace vantrell::shell
