// The start-up: the single instance, the movies, the engine and its definitions, the settings
// read back into the movie, the memory check and the offers made on the way.
#include "program/shell/frmMain.h"

#include <cctype>

#include "common/VBRuntime.h"
#include "common/ErrorTrap.h"
#include "components/BackupKit.h"
#include "os/files/FileSystemObject.h"
#include "os/registry/Registry.h"
#include "program/modules/CRegister.h"
#include "program/shell/HomeStatus.h"
#include "program/modules/ProgramVersion.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

// Registry key under HKEY_CURRENT_USER below which the general settings, including the log path,
// are read.
constexpr char kSettingsKey[] = "Software\\Vantrell\\Settings";

}  // namespace

// Runs its body only once; a later call just reports whether the program still runs. If another
// instance holds the lock, SCAN_DEEP is passed on to it. Any other command line asks it to show
// itself and tells the user. This process then ends with 0 and returns false. With no instance
// object the check is skipped and start-up goes on.
bool frmMain::SettleInstance(const std::string& sCommandLine) {
    if (settled_) return !ended_;
    settled_ = true;
    if (parts_.instance != nullptr && !parts_.instance->Acquire()) {
        if (sCommandLine == "SCAN_DEEP") {
            SingleInstance::SendToRunning("SCAN_DEEP");
        } else {
            SingleInstance::SendToRunning("SHOW_IF_IN_TRAY");
            ShowMessage(1, 2, Lang().GetLangMessage(LangText::AnotherInstanceRunning),
                        Lang().GetLangMessage(LangText::ProgramTitleWithoutDot), "",
                        Lang().GetLangMessage(LangText::Ok), "");
        }
        ended_ = true;
        host_.EndProcess(0);
        return false;
    }
    // The handler is attached before the monitor box is published, so text that reaches the
    // published box is handled from the first message.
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
        // With no log path set nothing is deleted. Otherwise the session and error logs found
        // there are removed at each start.
        if (logs.empty()) return;
        win::FileSystemObject fso;
        for (const char* name : {"\\SessionLog.txt", "\\ErrorLog.txt"}) {
            if (fso.FileExists(logs + name)) fso.DeleteFile(logs + name, true);
        }
    });
    trap.step([&] { InitEngine(); });
    // InitEngine's missing-definitions box can let a quit be served, so the rest of start-up is
    // skipped once the program has ended.
    if (ended_) return true;
    // Home is shown here only when no page is active, for example when InitEngine failed before
    // its own ShowPage.
    if (pages_.ActivePageName().empty()) pages_.ShowPage(page::Home);

    SettingsFront& settings = *parts_.settings;
    trap.step([&] { settings.LoadSettings(true); });
    trap.step([&] {
        // What backups killed mid-way left beside the quarantine's and the tools' archives goes.
        const std::string& quarantine = settings.ProgramSettings().QurantinePath;
        // An empty quarantine path falls back to the Quarantine folder beside the program.
        backupkit::RemoveStaleTemporaries(quarantine.empty() ? modMain::AppPath() + "\\Quarantine" : quarantine);
        backupkit::RemoveStaleTemporaries(modMain::AppPath() + "\\Tools");
    });
    trap.step([&] {
        if (settings.WantsSchedule()) {
            // The schedule clock is started only once; if it already runs, only the schedule timer
            // is enabled.
            if (!clock_.Started()) clock_.Start(host_.Now());
            parts_.timers->SetEnabled(ShellTimer::Schedule, true);
        }
    });
    trap.step([&] {
        host_.LoadPrivacySettings();
    });
    trap.step([&] { settings.LoadLanguages(); });

    const ProgramSettingsRecord& s = settings.ProgramSettings();
    trap.step([&] {
        const std::pair<const char*, bool> flags[] = {
            {movie::variable::CurrentAm, s.Am},
            {movie::variable::CurrentPm, s.PM},
            {movie::variable::MUD, s.IsUpdateManual},
            {movie::variable::UAPS, s.IsUpdateUpdateAtStartUp},
            {movie::variable::TTLU, s.IsUpdateAtTime},
            {movie::variable::CurrentAm_LU, s.IsUpdateAM},
            {movie::variable::CurrentPm_LU, s.IsUpdatePM},
        };
        // Only the flags that are on are written, each as "1". Flags that are off leave the
        // movie's variable as it is.
        for (const auto& [name, on] : flags)
            if (on) SetMainVar(name, "1");
        SetMainVar(movie::variable::Version, std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
                                                 ".0." + std::to_string(kVersionRevision));
        SetMainVar(movie::variable::TFrameNo, "1");
        SetMainVar(movie::variable::TFrameNoo, "true");
    });
    if (!ended_) RefreshStatus(settings, parts_.window->Flash(), modMain::AppPath());
    trap.step([&] { modFileFolder::Program::FixHostsFile(); });

    // A SCAN_DEEP command line starts no scan here. It only enables the Command timer, so the scan
    // begins after start-up has finished.
    if (sCommandLine == "SCAN_DEEP") parts_.timers->SetEnabled(ShellTimer::Command, true);

    if (ended_) return true;
    StartHook();
    MemoryCheck(sCommandLine);

    trap.step([&] {
        // When the definitions are old, the splash is hidden and the window shown before the
        // question. After a 500 ms wait the question is skipped if a quit has been served
        // meanwhile. Yes starts the update request.
        if (!IsDefinitionsOld(modMain::AppPath(), host_.Now())) return;
        parts_.window->HideSplash();
        parts_.window->SetVisible(true);
        modMain::WaitMs(500);
        if (ended_) return;
        const long answer = ShowMessage(2, 3, Lang().GetLangMessage(LangText::DefinitionsOld),
                                        Lang().GetLangMessage(LangText::DefinitionsOldTitle),
                                        Lang().GetLangMessage(LangText::Yes), "",
                                        Lang().GetLangMessage(LangText::No));
        if (answer == 6) UpdateAsked();
    });
    if (ended_) return true;
    trap.step([&] { parts_.tray->SetInTray(true); });
    trap.step([&] { parts_.window->HideSplash(); });
    // The window stays hidden when the command line is exactly "/STARTUP" or the start-minimized
    // setting is on. The tray icon has already been added either way.
    const bool hidden = sCommandLine == "/STARTUP" || s.IsStartMinimized;
    parts_.window->SetVisible(!hidden);
    return true;
}

// The tray tip, the menu and the movies are set up in one step. A missing movie throws file not
// found, which the trap logs, and start-up goes on.
void frmMain::InitGui() {
    ErrorTrap trap("InitGui");
    trap.step([&] {
        parts_.tray->SetTip("Vantrell");
        menu_.Load(parts_.windows9x);
        if (!parts_.window->LoadMovies()) throw win::RuntimeError(win::vbErrFileNotFound, "Vantrell", "File not found: a movie is missing");
    });
}

// A missing Def1.vd1 only warns the user. The definitions are still loaded from the program's
// folder, whose path is passed with a trailing backslash, and the Home page is shown.
void frmMain::InitEngine() {
    engine_client::ShellEngine& engine = *parts_.engine;
    engine.CreateObjects();
    engine.SetErrLogPath(modMain::AppPath() + "\\ErrorLog.txt");
    if (!win::FileSystemObject().FileExists(modMain::AppPath() + "\\Def1.vd1")) {
        ShowMessage(1, 0, Lang().GetLangMessage(LangText::DefinitionsMissing),
                    Lang().GetLangMessage(LangText::ProgramTitle), "", Lang().GetLangMessage(LangText::Ok), "");
    }
    engine.LoadDefinitions(modMain::AppPath() + "\\");
    pages_.ShowPage(page::Home);
}

// A failing memory check is logged and offers nothing. A scan is offered only for an empty command
// line or "/STARTUP" in any case: "SCAN_DEEP" gets no offer, while "/startup" gets one. Yes
// enables the Command timer, so the scan runs after start-up.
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
        ShowMessage(2, 0, Lang().GetLangMessage(LangText::SpywareInMemory),
                    Lang().GetLangMessage(LangText::SpywareInMemoryTitle), Lang().GetLangMessage(LangText::Yes),
                    "", Lang().GetLangMessage(LangText::No));
    if (answer == 6) parts_.timers->SetEnabled(ShellTimer::Command, true);
}

}  // namespace vantrell::shell
