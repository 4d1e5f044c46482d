#include "program/shell/frmMain.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "common/LogText.h"
#include "common/VBRuntime.h"
#include "common/ErrorTrap.h"
#include "components/BackupKit.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "os/shell/Shell.h"
#include "os/processes/Threads.h"
#include "program/shell/AboutFigures.h"
#include "program/shell/CRegister.h"
#include "program/shell/HomeStatus.h"
#include "program/shell/ProgramVersion.h"
#include "program/shell/modFileFolder.h"
#include "program/shell/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

constexpr char kSettingsKey[] = "Software\\Vantrell\\Settings";
// The longest command or text a log line repeats.
constexpr size_t kLoggedTextMax = 200;


win::SYSTEMTIME SystemNow() {
    win::SYSTEMTIME t;
    win::GetLocalTime(&t);
    return t;
}

const ALERT_INFO kEmptyAlert{};

}  // namespace

void frmMain::StartHook() {
    ErrorTrap("StartHook").step([&] {
        if (parts_.hook) parts_.hook(true);
    });
}

void frmMain::StopHook() {
    ErrorTrap("StopHook").step([&] {
        if (parts_.hook) parts_.hook(false);
    });
}

frmMain::frmMain(ShellParts parts)
    : parts_(std::move(parts)),
      pages_(std::move(parts_.pages), *this),
      popups_(parts_.popups, *parts_.timers, *parts_.settings,
              PopupQueue::Callbacks{[this](const std::string& n, const std::string& v) { SetMainVar(n, v); },
                                    [this] {
                                        MainWindow& w = *parts_.window;
                                        if (w.ScanFrameVisible()) return;
                                        w.Flash().TGotoFrame("_root", movie::frame::RootPages);
                                        // Off the results page's frame too, or its bare page would show.
                                        w.Flash().TGotoFrame("_root.contents_mc.start_form_mc", 0);
                                        w.Flash().TGotoFrame("_root.largForm", movie::frame::ManageAlerts);
                                        w.Flash().TGotoFrame("_root.smallForm.MainScanButton", movie::frame::ScanButtonSettled);
                                        w.Flash().TPlay("_root.smallForm");
                                        pages_.ShowPage(kHomePage);
                                    }}),
      menu_(*parts_.tray, *parts_.settings,
            frmMenu::MainCalls{
                [this] { return parts_.window->IsVisible(); },
                [this] { parts_.window->SetVisible(true); },
                [this] { parts_.window->SetForeground(); },
                [this] { parts_.timers->SetEnabled(ShellTimer::QuickScan1, true); },
                [this] { parts_.timers->SetEnabled(ShellTimer::End, true); },
                [this] {
                    MainWindow& w = *parts_.window;
                    // The scan panel holds the page until the user proceeds; off the settings
                    // frame, or the settings would stay on screen.
                    if (w.ScanFrameVisible()) return;
                    w.Flash().TGotoFrame("_root", movie::frame::RootPages);
                    // Off the results page's frame too, or its bare page would show.
                    w.Flash().TGotoFrame("_root.contents_mc.start_form_mc", 0);
                    w.Flash().TGotoFrame("_root.largForm", movie::frame::Alerts);
                    w.Flash().TGotoFrame("_root.smallForm.MainScanButton", movie::frame::ScanButtonSettled);
                    w.Flash().TPlay("_root.smallForm");
                    pages_.ShowPage(kHomePage);
                },
                [this] {
                    MainWindow& w = *parts_.window;
                    if (w.ScanFrameVisible()) return;
                    w.Flash().TGotoFrame("_root", movie::frame::RootSettings);
                    w.Flash().TGotoFrame("_root.smallForm.MainScanButton", movie::frame::ScanButtonSettled);
                    w.Flash().TPlay("_root.largForm");
                    w.Flash().TPlay("_root.smallForm");
                    pages_.ShowPage(kHomePage);
                },
                [this](const std::string& sMessage) {
                    ShowMessage(1, 3, sMessage, modMain::GetLangMessage(LangText::ProgramTitle), "",
                                modMain::GetLangMessage(LangText::Ok), "");
                }}) {
    if (!parts_.now) parts_.now = SystemNow;
    parts_.timers->onTick = [this](ShellTimer timer) { Tick(timer); };
}

frmMain::~frmMain() {
    parts_.timers->onTick = nullptr;
    popups_.UnloadAll();
}

void frmMain::Log(const std::string& sLine) { parts_.engine->LoggString(sLine); }

bool frmMain::Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) {
    if (parts_.run) {
        parts_.run(sFile, sArgs, sFolder, iShow);
        return true;
    }
    const auto started = win::ShellExecute(parts_.window->Hwnd(), "open", sFile.c_str(), sArgs.c_str(),
                                           sFolder.c_str(), iShow);
    return reinterpret_cast<std::uintptr_t>(started) > 32;
}

std::string frmMain::BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) {
    return parts_.browseForFolder ? parts_.browseForFolder(sTitle, sStartFolder) : "";
}

void frmMain::ShowTip(const std::string& sText) {
    if (parts_.showTip) parts_.showTip(sText);
}

void frmMain::HideTip() {
    if (parts_.hideTip) parts_.hideTip();
}

void frmMain::Yield(int iTimes) {
    for (int i = 0; i < iTimes; ++i) modMain::PumpMessages();
}

void frmMain::SetMainVar(const std::string& sName, const std::string& sValue) {
    parts_.window->Flash().SetVariable(sName, sValue);
}

void frmMain::SetScanVar(const std::string& sName, const std::string& sValue) {
    parts_.window->Flash2().SetVariable(sName, sValue);
}

long frmMain::ShowMessage(long iNumberOfButtons, long miTYpe, const std::string& sMessage, const std::string& sTitle,
                          const std::string& sLeft, const std::string& sMiddle, const std::string& sRight) {
    std::string returned;
    return popups_.ShowMessage(1, 1, iNumberOfButtons, miTYpe, sMessage, sTitle, sLeft, sMiddle, sRight,
                               parts_.window->Hwnd(), returned);
}

long frmMain::ShowAlert(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                        const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                        const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                        const std::string& sAlertItem) {
    return popups_.ShowAlert(ShowType, 1, alert, iNumberOfButtons, miTYpe, sMessage, sTitle, sLeft, sMiddle, sRight,
                             sAlertString, sAlertItem, 0);
}

void frmMain::StartUpdater(const std::string& sArgs) {
    const std::string updater = modMain::AppPath() + "\\update.exe";
    if (!win::FileSystemObject().FileExists(updater)) {
        Log("The updater is not installed: " + updater);
        return;
    }
    Run(updater, sArgs, modMain::AppPath(), win::SW_SHOWNORMAL);
}

// ---- Start-up ----

bool frmMain::SettleInstance(const std::string& sCommandLine) {
    if (settled_) return !ended_;
    settled_ = true;
    if (parts_.instance != nullptr && !parts_.instance->Acquire()) {
        if (sCommandLine == "SCAN_DEEP") {
            SingleInstance::SendToRunning("SCAN_DEEP");
        } else {
            SingleInstance::SendToRunning("SHOW_IF_IN_TRAY");
            ShowMessage(1, 2, modMain::GetLangMessage(LangText::AnotherInstanceRunning),
                        modMain::GetLangMessage(LangText::ProgramTitleWithoutDot), "",
                        modMain::GetLangMessage(LangText::Ok), "");
        }
        ended_ = true;
        if (parts_.endProcess) parts_.endProcess(0);
        return false;
    }
    parts_.window->OnMonitorText([this](const std::string& text) { txtMonitor_Change(text); });
    if (parts_.instance != nullptr) SingleInstance::Publish(parts_.window->txtMonitor());
    return true;
}

bool frmMain::Form_Load(const std::string& sCommandLine) {
    // The single instance is settled before anything is touched.
    if (!SettleInstance(sCommandLine)) return false;

    ErrorTrap errors("Form_Load");
    // A quit answered while a step waits (a box, a watcher's report served meanwhile) ends the
    // program: the steps after it are left out.
    struct {
        ErrorTrap& errors;
        const bool& ended;
        void step(const std::function<void()>& body) {
            if (!ended) errors.step(body);
        }
    } trap{errors, ended_};
    trap.step([&] { parts_.window->ShowSplash(modMain::AppPath() + "\\splash.spl"); });
    Yield(15);
    InitGui();
    trap.step([&] {
        const std::string logs = CRegister().REGGetSetting(win::HKEY_CURRENT_USER,
                                                           std::string(kSettingsKey) + "\\General Settings",
                                                           "Log Files Path", "");
        if (logs.empty()) return;
        win::FileSystemObject fso;
        for (const char* name : {"\\SessionLog.txt", "\\ErrorLog.txt"}) {
            if (fso.FileExists(logs + name)) fso.DeleteFile(logs + name, true);
        }
    });
    trap.step([&] { InitEngine(); });
    if (ended_) return true;
    if (pages_.ActivePageName().empty()) pages_.ShowPage(kHomePage);

    SettingsFront& settings = *parts_.settings;
    trap.step([&] { settings.LoadSettings(true); });
    trap.step([&] {
        // What backups killed mid-way left beside the quarantine's and the tools' archives goes.
        const std::string& quarantine = settings.ProgramSettings().QurantinePath;
        backupkit::RemoveStaleTemporaries(quarantine.empty() ? modMain::AppPath() + "\\Quarantine" : quarantine);
        backupkit::RemoveStaleTemporaries(modMain::AppPath() + "\\Tools");
    });
    trap.step([&] {
        if (settings.WantsSchedule()) {
            if (!clock_.Started()) clock_.Start(parts_.now());
            parts_.timers->SetEnabled(ShellTimer::Schedule, true);
        }
    });
    trap.step([&] { settings.LoadPrivacySettings(); });
    trap.step([&] { settings.LoadLanguages(); });

    const ShellSettings& s = settings.ProgramSettings();
    trap.step([&] {
        const std::pair<const char*, bool> flags[] = {
            {"_root.CurrentAm", s.Am},         {"_root.CurrentPm", s.PM},
            {"_root.MUD", s.IsUpdateManual},   {"_root.UAPS", s.IsUpdateUpdateAtStartUp},
            {"_root.TTLU", s.IsUpdateAtTime},  {"_root.CurrentAm_LU", s.IsUpdateAM},
            {"_root.CurrentPm_LU", s.IsUpdatePM},
        };
        for (const auto& [name, on] : flags)
            if (on) SetMainVar(name, "1");
        SetMainVar("_root.Version", std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + ".0." +
                                        std::to_string(kVersionRevision));
        SetMainVar("_root.TFrameNo", "1");
        SetMainVar("_root.TFrameNoo", "true");
    });
    if (!ended_) RefreshStatus(settings, parts_.window->Flash(), modMain::AppPath());
    trap.step([&] { modFileFolder::Program::FixHostsFile(); });

    if (sCommandLine == "SCAN_DEEP") parts_.timers->SetEnabled(ShellTimer::Command, true);

    if (ended_) return true;
    StartHook();
    MemoryCheck(sCommandLine);

    trap.step([&] {
        if (!IsDefinitionsOld(modMain::AppPath(), parts_.now())) return;
        parts_.window->HideSplash();
        parts_.window->SetVisible(true);
        modMain::WaitMs(500);
        if (ended_) return;
        const long answer = ShowMessage(2, 3, modMain::GetLangMessage(LangText::DefinitionsOld),
                                        modMain::GetLangMessage(LangText::DefinitionsOldTitle),
                                        modMain::GetLangMessage(LangText::Yes), "",
                                        modMain::GetLangMessage(LangText::No));
        if (answer == 6) StartUpdater();
    });
    if (ended_) return true;
    trap.step([&] { parts_.tray->SetInTray(true); });
    trap.step([&] { parts_.window->HideSplash(); });
    const bool hidden = sCommandLine == "/STARTUP" || s.IsStartMinimized;
    parts_.window->SetVisible(!hidden);
    return true;
}

void frmMain::InitGui() {
    ErrorTrap trap("InitGui");
    trap.step([&] {
        parts_.tray->SetTip("Vantrell");
        menu_.Load(parts_.windows9x);
        if (!parts_.window->LoadMovies()) throw win::RuntimeError(win::vbErrFileNotFound, "Vantrell", "File not found: a movie is missing");
    });
}

void frmMain::InitEngine() {
    ShellEngine& engine = *parts_.engine;
    engine.CreateObjects();
    engine.SetErrLogPath(modMain::AppPath() + "\\ErrorLog.txt");
    if (!win::FileSystemObject().FileExists(modMain::AppPath() + "\\Def1.vd1")) {
        ShowMessage(1, 0, modMain::GetLangMessage(LangText::DefinitionsMissing),
                    modMain::GetLangMessage(LangText::ProgramTitle), "", modMain::GetLangMessage(LangText::Ok), "");
    }
    engine.LoadDefinitions(modMain::AppPath() + "\\");
    pages_.ShowPage(kHomePage);
}

void frmMain::MemoryCheck(const std::string& sCommandLine) {
    bool threat = false;
    try {
        threat = parts_.engine->CheckMemory();
    } catch (const win::RuntimeError& error) {
        // The answer is unknown: no offer is made on it.
        parts_.engine->LoggError(error, "IsThreatInMemory", "The memory check failed; no scan is offered");
        return;
    } catch (const std::exception& error) {
        parts_.engine->LoggError(win::RuntimeError(win::vbErrInternalError, "Vantrell", error.what()), "IsThreatInMemory",
                                 "The memory check failed; no scan is offered");
        return;
    }
    // The offer compares without case: "/startup" is offered a scan, though it does not hide the window.
    const std::string upper = VBRuntime::UCase(sCommandLine);
    if (!threat || (!upper.empty() && upper != "/STARTUP")) return;
    parts_.window->SetVisible(true);
    modMain::WaitMs(500);
    if (ended_) return;
    const long answer =
        ShowMessage(2, 0, modMain::GetLangMessage(LangText::SpywareInMemory),
                    modMain::GetLangMessage(LangText::SpywareInMemoryTitle), modMain::GetLangMessage(LangText::Yes),
                    "", modMain::GetLangMessage(LangText::No));
    if (answer == 6) parts_.timers->SetEnabled(ShellTimer::Command, true);
}

// ---- The end ----

void frmMain::ConfirmExit() {
    const bool visible = parts_.window->IsVisible();
    const std::string middle = modMain::GetLangMessage(visible ? LangText::Minimize : LangText::Keep);
    const std::string text = modMain::GetLangMessage(LangText::ReallyQuit) + " " + middle + " " +
                             modMain::GetLangMessage(LangText::ToSystemTray);
    const long answer = ShowMessage(3, 3, text, modMain::GetLangMessage(LangText::ReallyQuitTitle),
                                    modMain::GetLangMessage(LangText::End), middle,
                                    modMain::GetLangMessage(LangText::Cancel));
    if (ended_) return;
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
    trap.step([&] { parts_.settings->SaveSettings(); });
    Unload();
}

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

void frmMain::Unload() {
    if (ended_) return;
    ended_ = true;
    for (const ShellTimer timer : kShellTimers) parts_.timers->SetEnabled(timer, false);
    ReleaseEngine();
    if (parts_.endProcess) parts_.endProcess(0);
}

void frmMain::ReleaseEngine() {
    // The process ends whatever fails here.
    ErrorTrap trap("ReleaseEngine");
    trap.step([&] { parts_.tray->SetInTray(false); });
    trap.step([&] { parts_.engine->ReleaseLoaders(); });
    trap.step([&] { pages_.UnloadActive(); });
    ShieldRunningFlags& running = parts_.settings->ShieldRunning();
    const win::HWND box = parts_.window->txtMonitor();
    if (running.StartUp) trap.step([&] { parts_.engine->StopPreDefiendSheild(STARTUP_MONITOR, box); });
    if (running.Hijack) trap.step([&] { parts_.engine->StopPreDefiendSheild(IEHIJACK, box); });
    if (running.Favorites) trap.step([&] { parts_.engine->StopPreDefiendSheild(FAVORITES_MONITOR, box); });
    if (parts_.settings->ProgramSettings().IsMemoryShieldEnabled && running.Memory)
        trap.step([&] { parts_.settings->StopMemoryShield(); });
    trap.step([&] { parts_.engine->ReleaseMonitor(); });
    trap.step([&] { popups_.UnloadAll(); });
}

// ---- Router ----

void frmMain::Flash_FSCommand(const std::string& sCommand, const std::string& sArgs) {
    if (ended_) return;
    const std::string command = sCommand == movie::command::DeepQuick ? movie::command::ScanDeep : sCommand;
    RouteCommand(command, sArgs);
    if (!ended_) RefreshStatus(*parts_.settings, parts_.window->Flash(), modMain::AppPath());
}

void frmMain::RouteCommand(const std::string& command, const std::string& args) {
    ErrorTrap trap("Flash_FSCommand event");
    trap.SetExtra(modMain::GetLangMessage(LangText::FlashCommandError) +
                  EscapeControlCharacters(command, kLoggedTextMax, true) + "]: Current Form:" + pages_.ActivePageName());
    SettingsFront& settings = *parts_.settings;
    MainWindow& window = *parts_.window;
    if (command == movie::command::Start) {
        trap.step([&] { pages_.ShowPage(kHomePage); });
    } else if (command == movie::command::Drag) {
        trap.step([&] { window.Drag(); });
    } else if (command == movie::command::Close) {
        trap.step([&] { ConfirmExit(); });
    } else if (command == movie::command::Reset) {
        trap.step([&] { ResetStatus(settings, window.Flash(), modMain::AppPath()); });
    } else if (command == movie::command::LiveUpdate) {
        trap.step([&] { StartUpdater(); });
    } else if (command == movie::command::Minimize) {
        trap.step([&] { window.SetVisible(false); });
    } else if (command == movie::command::Alerts) {
        trap.step([&] { settings.SetSettingsIntoFlash(); });
        trap.step([&] { SetMainVar("_root.RefreshAlerts", "1"); });
    } else if (command == movie::command::Help) {
        trap.step([&] {
            // The help ships as a web page beside the place of the compiled help file.
            const std::string chm = modMain::AppPath() + "\\Help.chm";
            const std::string html = modMain::AppPath() + "\\Help.html";
            const bool useChm = win::FileSystemObject().FileExists(chm);
            Run(useChm ? chm : html, "0", modMain::AppPath(), win::SW_SHOWMAXIMIZED);
        });
    } else if (command == movie::command::RemoveAllowed) {
        trap.step([&] { RemoveListEntry(ALLOWED_LIST, args); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::RemoveBlocked) {
        trap.step([&] { RemoveListEntry(BLOCKED_LIST, args); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::ClearAllAllow) {
        trap.step([&] { settings.ClearList(ALLOWED_LIST); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::ClearAllBlocked) {
        trap.step([&] { settings.ClearList(BLOCKED_LIST); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::AllowedItemClick) {
        trap.step([&] { ShowListEntry(ALLOWED_LIST, args); });
    } else if (command == movie::command::BlockedItemClick) {
        trap.step([&] { ShowListEntry(BLOCKED_LIST, args); });
    } else if (command == movie::command::Scan) {
        trap.step([&] { pages_.ShowPage("frmScan"); });
        // The scan page brings back findings left waiting on the results page.
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    } else if (command == movie::command::Settings || command == movie::command::SystemShields) {
        trap.step([&] { pages_.ShowPage("frmSettings"); });
    } else if (command == movie::command::ManageLists || command == movie::command::ManageListsShort) {
        trap.step([&] { pages_.ShowPage("frmSettings"); });
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    } else if (command == movie::command::ToolsSection) {
        trap.step([&] { pages_.ShowPage("frmTools"); });
    } else if (command == movie::command::Privacy) {
        trap.step([&] { settings.LoadPrivacySettings(); });
        trap.step([&] { pages_.ShowPage("frmXPPrivolt"); });
    } else if (command == movie::command::AboutUs) {
        trap.step([&] { ShowAboutFigures(window.Flash(), modMain::AppPath()); });
    } else {
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    }
}

void frmMain::RemoveListEntry(LIST_TYPE iList, const std::string& sArgs) {
    // Only an index of a row of the list is taken.
    const auto items = parts_.settings->ReadList(iList);
    std::string index = sArgs;
    index.erase(0, index.find_first_not_of(' '));
    index.erase(index.find_last_not_of(' ') + 1);
    const bool digits = !index.empty() && index.size() <= 9 && index.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoul(index) >= items.size())
        throw win::RuntimeError(
            win::vbErrSubscriptOutOfRange, "Vantrell",
            "Subscript out of range: no row " + EscapeControlCharacters(sArgs, kLoggedTextMax, true));
    parts_.settings->RemoveItemFromList(iList, parts_.settings->GetItemByIndex(index, iList));
}

void frmMain::ShowListEntry(LIST_TYPE iList, const std::string& sArgs) {
    if (sArgs == "undefined") return;
    const std::string text = parts_.settings->GetFullItemByIndex(sArgs, iList);
    // Owned by the main window: the details open beside the list they belong to.
    popups_.ShowAlert(1, 1, kEmptyAlert, 1, 2, text, modMain::GetLangMessage(LangText::DetailsTitle), "",
                      modMain::GetLangMessage(LangText::Ok), "", "", "", parts_.window->Hwnd());
}

void frmMain::Flash2_FSCommand(const std::string& sCommand, const std::string& sArgs) {
    if (ended_ || sCommand != movie::command::Abort) return;
    ErrorTrap trap("Flash2_FSCommand event");
    trap.SetExtra(modMain::GetLangMessage(LangText::FlashCommandError) +
                  EscapeControlCharacters(sCommand, kLoggedTextMax, true) + "]: Current Form:" + pages_.ActivePageName());
    trap.step([&] { pages_.ParseFSCommand(sCommand, sArgs); });
}

// ---- Text box, timers ----

void frmMain::txtMonitor_Change(const std::string& sText) {
    if (ended_) return;
    if (sText.empty()) return;
    if (sText == "SHOW_IF_IN_TRAY") {
        parts_.timers->SetEnabled(ShellTimer::Show, true);
    } else if (sText == "SCAN_DEEP") {
        if (ScanRunning())
            Log("A deep scan was asked for while a scan runs; the request is ignored.");
        else
            parts_.timers->SetEnabled(ShellTimer::Command, true);
    } else if (sText.size() <= 3 && sText.find_first_not_of("-0123456789") == std::string::npos) {
        ErrorTrap("txtMonitor_Change").step([&] { parts_.settings->ShieldChanged(sText); });
    } else {
        Log("txtMonitor: refused the text [" + EscapeControlCharacters(sText, kLoggedTextMax, true) + "]");
    }
}

void frmMain::MainMovieTo(int iLargForm, bool bRoot) {
    player::MoviePlayer& flash = parts_.window->Flash();
    if (bRoot) flash.TGotoFrame("_root", movie::frame::RootPages);
    flash.TGotoFrame("_root.largForm", iLargForm);
    if (bRoot) {
        SetMainVar("_root.startBtns", "0");
        SetMainVar("_root.startBtnStatus", "1");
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
    if (iStage == 1) {
        trap.step([&] { MainMovieTo(movie::frame::Scan, bDeep); });
        Yield(9);
        parts_.timers->SetEnabled(bDeep ? ShellTimer::Command2 : ShellTimer::QuickScan2, true);
        return;
    }
    trap.step([&] { pages_.ShowPage("frmScan"); });
    Yield(9);
    if (ended_) return;
    trap.step([&] { pages_.ParseFSCommand(bDeep ? movie::command::ScanDeep : movie::command::ScanQuick, ""); });
}

void frmMain::Tick(ShellTimer timer) {
    if (ended_) return;
    if (timer != ShellTimer::Schedule) parts_.timers->SetEnabled(timer, false);
    switch (timer) {
    case ShellTimer::Schedule: {
        const ShellSettings& s = parts_.settings->ProgramSettings();
        if (s.ScheduleType == 0 && !s.IsUpdateAtTime) parts_.timers->SetEnabled(ShellTimer::Schedule, false);
        const auto due = clock_.Tick(s, parts_.now());
        if (due.scan) {
            if (ScanRunning()) {
                Log("A scheduled scan is due while a scan runs; it is not started.");
            } else {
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
    return "";
}

}  // namespace vantrell::shell
