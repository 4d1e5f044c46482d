#pragma once
// The main window's logic: the start-up sequence and the three ways the program ends, the router
// of the main and scan movies, the timers and their ticks, the hidden text box's instance
// commands, the quit dialog and the popups' entry points. The window itself, its timers, popups
// and tray come in through the interfaces of ShellParts, and the rest of the program through
// ShellHost, so the whole of it runs without a screen in tests.
#include <memory>
#include <string>

#include "common/ShieldRecords.h"
#include "program/shell/AlertAnswers.h"
#include "program/shell/MainWindow.h"
#include "program/shell/PageForm.h"
#include "program/shell/PageHost.h"
#include "program/shell/PageSwitcher.h"
#include "program/shell/PopupQueue.h"
#include "program/shell/SettingsFront.h"
#include "program/engine/ShellEngine.h"
#include "program/shell/SingleInstance.h"
#include "program/shell/TimerService.h"
#include "program/shell/TrayView.h"
#include "program/shell/frmMenu.h"
#include "program/modules/modSchedule.h"

namespace vantrell::shell {

// The parts the shell works on; each must outlive it.
struct ShellParts {
    MainWindow* window = nullptr;
    TimerService* timers = nullptr;
    PopupFactory popups;
    engine_client::ShellEngine* engine = nullptr;
    SettingsFront* settings = nullptr;
    // The language texts, in the language of `settings`.
    const LangMessages* lang = nullptr;
    // What the shields' alert boxes answer; null: the answers change only the lists.
    AlertAnswers* alerts = nullptr;
    TrayView* tray = nullptr;
    // The program's pages by name; the page switcher makes them from here.
    PageTable pages;
    // The lock of the single instance; null skips the question (tests of one instance).
    SingleInstance* instance = nullptr;
    bool windows9x = false;
    bool windowsMe = false;
};

// What the shell asks of the program around it: the system, the shields, the tooltip and the
// process's end.
class ShellHost {
public:
    virtual ~ShellHost() = default;

    // A text in `txtMonitor` other than the instance commands: a shield's change.
    virtual void ShieldChanged(const std::string& sText) = 0;
    // Reads the privacy boxes back into the main movie.
    virtual void LoadPrivacySettings() = 0;
    // Lets a thread the scan held still go on.
    virtual void ResumeThread(long lThreadId) = 0;
    // Ends the process (after the unload).
    virtual void EndProcess(int iExitCode) = 0;
    // The local time (the schedule, the definitions' age).
    virtual win::SYSTEMTIME Now() = 0;
    // Starts a program or opens a document through the shell, without waiting; false when it
    // cannot be started.
    virtual bool Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) = 0;
    // The player window hook on (true) or off.
    virtual void Hook(bool bOn) = 0;
    // The folder picker: the chosen folder, "" when cancelled.
    virtual std::string BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) = 0;
    // The tooltip beside the mouse.
    virtual void ShowTip(const std::string& sText) = 0;
    virtual void HideTip() = 0;
};

class frmMain : public PageHost {
public:
    frmMain(ShellParts parts, ShellHost& host);
    ~frmMain() override;

    // The start-up. False when this start handed its command to a running instance and ends.
    bool Form_Load(const std::string& sCommandLine);
    // The single-instance question alone, before anything else is touched (Form_Load asks it
    // when it was not asked yet). False when the command went to the running instance.
    bool SettleInstance(const std::string& sCommandLine);

    // The main movie's router, and the scan movie's handler.
    void Flash_FSCommand(const std::string& sCommand, const std::string& sArgs) override;
    void Flash2_FSCommand(const std::string& sCommand, const std::string& sArgs);
    // A text arrived in `txtMonitor`.
    void txtMonitor_Change(const std::string& sText);
    void Tick(ShellTimer timer);

    // The quit dialog.
    void EndPogram() { ConfirmExit(); }
    // The desktop session ends (or the window is closed from outside): the settings are saved and
    // the program ends.
    void QueryUnload();
    bool Ended() const { return ended_; }

    // The page host.
    void ShowPage(const std::string& sForm) override { pages_.ShowPage(sForm); }
    void PageCommand(const std::string& sCommand, const std::string& sArgs) override {
        pages_.ParseFSCommand(sCommand, sArgs);
    }
    long ShowMessage(long iNumberOfButtons, long miTYpe, const std::string& sMessage, const std::string& sTitle,
                     const std::string& sLeft, const std::string& sMiddle, const std::string& sRight,
                     const std::string& sDefault = "") override;
    long ShowAlert(long ShowType, const ALERT_INFO& alert, long iNumberOfButtons, long miTYpe,
                   const std::string& sMessage, const std::string& sTitle, const std::string& sLeft,
                   const std::string& sMiddle, const std::string& sRight, const std::string& sAlertString,
                   const std::string& sAlertItem);
    void SetMainVar(const std::string& sName, const std::string& sValue) override;
    void SetScanVar(const std::string& sName, const std::string& sValue) override;
    bool Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) override;
    std::string BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) override;
    void Log(const std::string& sLine) override;
    const LangMessages& Lang() override { return *parts_.lang; }
    win::HWND Hwnd() override { return parts_.window->Hwnd(); }
    bool IsShieldRunning(SHEILD_TYPE iSheild) override { return parts_.settings->IsShieldRunning(iSheild); }
    void SwitchShield(SHEILD_TYPE iSheild, bool bOn) override { parts_.settings->SwitchShield(iSheild, bOn); }
    void Thread_Resume(long lThreadId) override { host_.ResumeThread(lThreadId); }
    void ShowTip(const std::string& sText) override;
    void HideTip() override;
    void StartHook() override;
    void StopHook() override;

    PageSwitcher& Pages() { return pages_; }
    PopupQueue& Popups() { return popups_; }
    frmMenu& Menu() { return menu_; }
    MainWindow& Window() override { return *parts_.window; }
    SettingsFront& Settings() override { return *parts_.settings; }
    // The updater "\update.exe" with the argument "0", when it is installed; false when it is not.
    bool StartUpdater(const std::string& sArgs = "0");
    // An update the user asked for: the updater, or a line telling that there is none.
    void UpdateAsked();

private:
    void InitGui();
    void InitEngine();
    void MemoryCheck(const std::string& sCommandLine);
    void ConfirmExit();
    // The user chose to end: "End" in the quit dialog, or the tray menu's "mnuExit" through `tmrEnd`.
    void EndByUser();
    void Unload();
    void ReleaseEngine();
    void RouteCommand(const std::string& sCommand, const std::string& sArgs);
    void RemoveListEntry(LIST_TYPE iList, const std::string& sArgs);
    void ShowListEntry(LIST_TYPE iList, const std::string& sArgs);
    void LaunchScan(bool bDeep, int iStage);
    void Yield(int iTimes);
    bool ScanRunning() { return pages_.ScanRunning(); }
    void MainMovieTo(int iLargForm, bool bRoot);

    // What the tray menu's items call on the main window.
    class MenuCalls : public MenuHost {
    public:
        explicit MenuCalls(frmMain& main) : main_(main) {}
        bool IsVisible() override;
        void Show() override;
        void SetForeground() override;
        void ArmQuickScan() override;
        void ArmEnd() override;
        void ShowAlerts() override;
        void ShowSettings() override;
        void Notify(const std::string& sMessage) override;

    private:
        frmMain& main_;
    };

    ShellParts parts_;
    ShellHost& host_;
    PageSwitcher pages_;
    PopupQueue popups_;
    MenuCalls menuCalls_{*this};
    frmMenu menu_;
    ScheduleClock clock_;
    bool ended_ = false;
    bool settled_ = false;
};

}  // namespace vantrell::shell
