/*
 * Fakes for each interface the shell needs, each writing what it is asked into vectors that tests
 * compare, order included. Settings and alert answers share one log so their relative order shows.
 * ShellTest puts these members into a ShellParts and builds frmMain over a Host that sends its
 * calls to the same logs and reads the test's clock `now`. A test sets inputs such as `now`, the
 * db.ini date, `popups.presses`, `runsFail` or the engine's failure flags before Main() first
 * builds frmMain. It then fires timers or sends commands and checks the logs.
 */
#pragma once
// The shell without a screen: recording players for the main window and the popups, timers that
// tick when the test says so, an engine and a settings front end that record what they are asked.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ErrorTrap.h"
#include "components/player/RecordingPlayer.h"
#include "program/shell/MainWindow.h"
#include "program/shell/PopupView.h"
#include "program/shell/SettingsFront.h"
#include "program/engine/ShellEngine.h"
#include "program/shell/TimerService.h"
#include "program/shell/TrayMenuModel.h"
#include "program/shell/frmMain.h"
#include "program/modules/modMain.h"
#include "tests/support/FakeMainWindow.h"
#include "tests/support/LocalTime.h"
#include "tests/support/ShellDefaults.h"
#include "tests/support/TestMachine.h"

namespace vantrell::test {

// The application folder in the test machine, which holds db.ini and the definitions file.
inline constexpr const char* kAppFolder = "C:\\Program Files\\Vantrell";

// A timer counts as armed while it is in `on`. Enabling an armed timer again or disabling an idle
// one leaves the set unchanged.
class FakeTimers : public shell::TimerService {
public:
    void SetEnabled(shell::ShellTimer t, bool b) override {
        if (b) on.insert(t);
        else on.erase(t);
    }
    bool Enabled(shell::ShellTimer t) const override { return on.count(t) != 0; }
    // Ticks an armed timer; false when it was off.
    bool Fire(shell::ShellTimer t) {
        if (!Enabled(t)) return false;
        // Hands the tick to the TimerService's onTick, just as a running timer would.
        onTick(t);
        return true;
    }
    std::set<shell::ShellTimer> on;
};

class FakePopup;

// The popups the test made, and the buttons a modal popup presses when shown.
struct PopupLog {
    // Each popup adds itself here when built and removes itself when destroyed, so this lists the
    // popups still alive. `made` counts every popup ever built.
    std::vector<FakePopup*> alive;
    int made = 0;
    // Each modal popup takes the next caption (sent as its movie's command); none: it stays open.
    std::deque<std::string> presses;
    // Runs while a modal popup is shown, as other commands may arrive then.
    std::function<void()> whileModal;
    // False: nobody could press a button (no screen), so a box takes its default answer.
    bool answerable = true;
    // What the popup's movie showed when it was shown.
    struct Shown {
        shell::PopupType type;
        bool modal;
        std::string title, message, left, middle, right;
        // The frame numbers of the NumberOfButtons and sign clips at the moment the popup was
        // shown.
        int buttonsFrame, signFrame;
    };
    std::vector<Shown> shown;
};

class FakePopup : public shell::PopupView {
public:
    FakePopup(shell::PopupType t, PopupLog& log) : type(t), log_(log) {
        log_.alive.push_back(this);
        ++log_.made;
    }
    ~FakePopup() override { std::erase(log_.alive, this); }
    player::MoviePlayer& Flash() override { return flash; }
    // Every popup returns the same handle.
    win::HWND Hwnd() const override { return 0x5000; }
    bool LoadMovie() override { return true; }
    bool ApplySkin(const std::string&, const std::string& region) override {
        skinRegion = region;
        return true;
    }
    void CenterOn(win::HWND owner) override { centeredOn = owner; }
    void PlaceBottomRight() override { bottomRight = true; }
    void StartSlideIn() override { sliding = true; }
    void ShowModeless() override { Record(false); }
    // The steps run in this order: snapshot the movie, run whileModal, send the next queued
    // caption as a movie command with the argument "arg of " plus the caption, then call `done`
    // once. With no caption queued, `done` sees no press and its result is stored as it is.
    void ShowModal(const std::function<bool()>& done) override {
        Record(true);
        if (log_.whileModal) log_.whileModal();
        if (!log_.presses.empty()) {
            const std::string caption = log_.presses.front();
            log_.presses.pop_front();
            // For example, the caption "OK" arrives as command "OK" with argument "arg of OK".
            flash.Inject(caption, "arg of " + caption);
        }
        returnedDone = done();
    }
    void Hide() override { hidden = true; }
    void Drag() override { ++drags; }
    bool Answerable() const override { return log_.answerable; }

    shell::PopupType type;
    player::RecordingPlayer flash;
    std::string skinRegion;
    win::HWND centeredOn = 0;
    bool bottomRight = false, sliding = false, hidden = false, returnedDone = false;
    int drags = 0;

private:
    // Reads the texts and frames the popup's movie holds now, so a test sees what was shown, not
    // what was changed later.
    void Record(bool modal) {
        log_.shown.push_back({type, modal, flash.GetVariable("_root.title"), flash.GetVariable("_root.message"),
                              flash.GetVariable("_root.Left"), flash.GetVariable("_root.Middle"),
                              flash.GetVariable("_root.Right"), flash.TCurrentFrame("_root.NumberOfButtons"),
                              flash.TCurrentFrame("_root.sign")});
    }
    PopupLog& log_;
};

// The factory holds `log` by reference, and each popup's destructor writes to it, so the log must
// outlive every popup.
inline shell::PopupFactory FakePopups(PopupLog& log) {
    return [&log](shell::PopupType t) -> std::unique_ptr<shell::PopupView> { return std::make_unique<FakePopup>(t, log); };
}

class FakeEngine : public engine_client::ShellEngine {
public:
    // Each call is logged before any failure flag throws, so a failed call still shows in `calls`.
    void CreateObjects() override {
        calls.push_back("CreateObjects");
        if (failCreate) throw win::RuntimeError(429, "Vantrell", "ActiveX component can't create object");
    }
    void SetErrLogPath(const std::string& p) override { calls.push_back("ErrLogPath " + p); }
    void LoadDefinitions(const std::string& f) override { calls.push_back("LoadDefinitions " + f); }
    bool CheckMemory() override {
        calls.push_back("CheckMemory");
        if (failCheckMemory) throw win::RuntimeError(429, "Vantrell", "ActiveX component can't create object");
        return threatInMemory;
    }
    // Logs "Start <shield number> <window handle>". A shield listed in failShield throws on both
    // start and stop.
    void StartPreDefiendSheild(SHEILD_TYPE s, win::HWND h) override {
        calls.push_back("Start " + std::to_string(s) + " " + std::to_string(h));
        if (failShield.count(s)) throw win::RuntimeError(5, "Engine", "Access denied");
    }
    void StopPreDefiendSheild(SHEILD_TYPE s, win::HWND h) override {
        calls.push_back("Stop " + std::to_string(s) + " " + std::to_string(h));
        if (failShield.count(s)) throw win::RuntimeError(5, "Engine", "Access denied");
    }
    // Reported errors are stored as "method|number|extra".
    void LoggError(const win::RuntimeError& e, const std::string& method, const std::string& extra) override {
        errors.push_back(method + "|" + std::to_string(e.Number) + "|" + extra);
    }
    void LoggString(const std::string& line) override { lines.push_back(line); }
    void ReleaseLoaders() override { calls.push_back("ReleaseLoaders"); }
    void ReleaseMonitor() override { calls.push_back("ReleaseMonitor"); }

    bool failCreate = false, failCheckMemory = false, threatInMemory = false;
    std::set<int> failShield;
    std::vector<std::string> calls, errors, lines;
};

// The settings and the alert boxes' answers in one log, so that the order across both shows.
class FakeSettings : public shell::SettingsFront, public shell::AlertAnswers {
public:
    ProgramSettingsRecord& ProgramSettings() override { return s; }
    ShieldRunningRecord& ShieldRunning() override { return running; }
    // Logs "LoadSettings True" or "LoadSettings False", then runs onLoad, so the hook's calls
    // follow the load in the log.
    void LoadSettings(bool b) override {
        Call(std::string("LoadSettings ") + (b ? "True" : "False"));
        if (onLoad) onLoad();
    }
    // The call is logged even when failSave makes it throw.
    void SaveSettings() override {
        Call("SaveSettings");
        if (failSave) throw win::RuntimeError(5, "Vantrell", "Access denied");
    }
    // Logs the counter values at save time, so a test sees what was saved, not what the settings
    // hold later.
    void SaveStatusCounters() override {
        Call("SaveStatusCounters removed " + std::to_string(s.NumberOfRemovedThreats) + " quarantined " +
             std::to_string(s.NumberOfQuarantinedThreats) + " ignored " + std::to_string(s.NumberOfIgnoredThreats));
    }
    void SetSettingsIntoFlash() override {
        Call("SetSettingsIntoFlash");
        if (failIntoFlash) throw win::RuntimeError(5, "Vantrell", "Access denied");
    }
    void LoadPrivacySettings() { Call("LoadPrivacySettings"); }
    void LoadLanguages() override { Call("LoadLanguages"); }
    // Returns a copy. std::map::operator[] makes an empty list for a type never set, so an unknown
    // list reads as empty.
    std::vector<std::string> ReadList(shell::LIST_TYPE l) override { return lists[l]; }
    void AddItemToList(shell::LIST_TYPE l, const std::string& i) override {
        Call("Add " + std::to_string(l) + " " + i);
        lists[l].push_back(i);
        if (onAdd) onAdd();
    }
    void RemoveItemFromList(shell::LIST_TYPE l, const std::string& i) override {
        Call("Remove " + std::to_string(l) + " " + i);
        std::erase(lists[l], i);
    }
    std::string GetItemByIndex(const std::string& i, shell::LIST_TYPE l) override {
        const auto& list = lists[l];
        // An index that is not a number makes std::stoul throw, and an index past the end gives
        // "".
        const size_t n = std::stoul(i);
        return n < list.size() ? list[n] : "";
    }
    std::string GetFullItemByIndex(const std::string& i, shell::LIST_TYPE l) override {
        return "Details of " + GetItemByIndex(i, l);
    }
    // The clear is logged first. An already empty list then throws "File not found", and only a
    // list with items is emptied.
    void ClearList(shell::LIST_TYPE l) override {
        Call("Clear " + std::to_string(l));
        if (lists[l].empty()) throw win::RuntimeError(53, "Vantrell", "File not found");
        lists[l].clear();
    }
    void BlockAlert(const ALERT_INFO& a, bool b) override { Call("BlockAlert " + a.sAlertItem + (b ? " True" : " False")); }
    void AddToShieldData(const ALERT_INFO& a) override { Call("AddToShieldData " + a.sAlertItem); }
    void RemoveFromShownAlerts(const std::string& t) override { Call("RemoveFromShownAlerts " + t); }
    void Thread_Resume(long id) override { Call("Thread_Resume " + std::to_string(id)); }
    void SwitchShield(SHEILD_TYPE sh, bool on) override { Call("SwitchShield " + std::to_string(sh) + (on ? " on" : " off")); }
    void ShieldChanged(const std::string& t) { Call("ShieldChanged " + t); }
    // Only the three monitored shields have a running flag. Every other shield reads as not
    // running.
    bool IsShieldRunning(SHEILD_TYPE sh) const override {
        switch (sh) {
        case STARTUP_MONITOR: return running.StartUp;
        case IEHIJACK: return running.Hijack;
        case FAVORITES_MONITOR: return running.Favorites;
        default: return false;
        }
    }

    void Call(const std::string& c) { calls.push_back(c); }
    // `s` is declared before `lang`, so it is set up first and `lang` is built from its Language.
    ProgramSettingsRecord s = ShellDefaults();
    // The language texts in the language of `s`.
    LangMessages lang{s.Language};
    ShieldRunningRecord running;
    // Lists are kept by list type number. For the quarantine list, these are the names the
    // settings report.
    std::map<int, std::vector<std::string>> lists;
    bool failSave = false, failIntoFlash = false;
    std::vector<std::string> calls;
    // Runs inside AddItemToList, as messages handled while the list file is written.
    std::function<void()> onAdd;
    // Runs inside LoadSettings, after the load has been logged.
    std::function<void()> onLoad;
};

// A page form that records its life and its commands; a command may run a hook (a scan).
struct PageLog {
    std::vector<std::string> events;
    // Each hook is found by command name and called with the page's name.
    std::map<std::string, std::function<void(const std::string&)>> during;  // by command
};

class RecordingPage : public shell::PageForm {
public:
    RecordingPage(std::string name, PageLog& log) : name_(std::move(name)), log_(log) {}
    std::string Name() const override { return name_; }
    void Load() override { log_.events.push_back("Load " + name_); }
    void Unload() override { log_.events.push_back("Unload " + name_); }
    // Logs entry, runs any hook for the command, then logs the return, so everything the hook
    // causes sits between the two lines.
    void ParseFSCommand(const std::string& c, const std::string& a) override {
        log_.events.push_back(name_ + ".ParseFSCommand " + c + " " + a);
        const auto hook = log_.during.find(c);
        if (hook != log_.during.end()) hook->second(name_);
        log_.events.push_back(name_ + " returned " + c);
    }

private:
    std::string name_;
    PageLog& log_;
};

// The program's pages as recording pages.
inline shell::PageTable RecordingPages(PageLog& log) {
    shell::PageTable table;
    // frmMain has no entry, so the home page gets no form.
    for (const char* name : {"frmScan", "frmResults", "frmSettings", "frmTools", "frmXPPrivolt"})
        table[name] = [&log, name](shell::PageHost&) { return std::make_unique<RecordingPage>(name, log); };
    return table;
}

// The whole shell on fakes, in a machine of its own.
class ShellTest : public ::testing::Test {
protected:
    explicit ShellTest(const win::MachineOptions& options = {}) : m(options) {}
    // Every test machine gets a Def1.vd1 definitions file. Errors reported through the error trap
    // go into `engine.errors`.
    void SetUp() override {
        m.WriteFile(std::string(kAppFolder) + "\\Def1.vd1", "x");
        SetErrorReporter([this](const win::RuntimeError& e, const std::string& method, const std::string& extra) {
            engine.LoggError(e, method, extra);
        });
    }
    // frmMain is destroyed while the reporter is still set, so errors raised during its teardown
    // are still recorded.
    void TearDown() override {
        main.reset();
        SetErrorReporter(nullptr);
    }

    // The parts point at this fixture's members, which must outlive frmMain. `settings` serves as
    // the settings front end, the alert answers and the source of the language texts.
    shell::ShellParts Parts() {
        shell::ShellParts parts;
        parts.window = &window;
        parts.timers = &timers;
        parts.pages = RecordingPages(pages);
        parts.popups = FakePopups(popups);
        parts.engine = &engine;
        parts.settings = &settings;
        parts.lang = &settings.lang;
        parts.alerts = &settings;
        parts.tray = &tray;
        return parts;
    }
    // frmMain is built on first use and then kept for the test, so anything set before the first
    // call shapes its construction.
    shell::frmMain& Main() {
        if (!main) main = std::make_unique<shell::frmMain>(Parts(), host);
        return *main;
    }
    // The start-up with no popup wanted: today's definitions.
    void StartUp(const std::string& cmd = "") {
        WriteDbDate(now);
        ASSERT_TRUE(Main().Form_Load(cmd));
    }
    void WriteDbDate(const win::SYSTEMTIME& t) {
        char text[32];
        // Writes day/month/year with leading zeros: Time(2006, 3, 5) gives "05/03/2006", the same
        // form HomeStatusTest uses.
        std::snprintf(text, sizeof text, "%02u/%02u/%04u", t.wDay, t.wMonth, t.wYear);
        m.WriteFile(std::string(kAppFolder) + "\\db.ini", std::string("[Database]\r\nDB_Date=") + text + "\r\n");
    }
    // Without an hour or minute, the time is 10:00.
    static win::SYSTEMTIME Time(int y, int mo, int d, int h = 10, int mi = 0) { return LocalTime(y, mo, d, h, mi); }

    TestMachine m;
    FakeMainWindow window;
    FakeTimers timers;
    PopupLog popups;
    FakeEngine engine;
    FakeSettings settings;
    shell::TrayMenuModel tray;
    PageLog pages;
    // Host::Now returns this value, so a test moves the clock by assigning it.
    win::SYSTEMTIME now = Time(2006, 3, 5);
    std::vector<int> exitCodes;
    std::vector<std::string> runs;
    bool runsFail = false;  // nothing opens what is run (no program for it)
    std::vector<bool> hooks;
    // The program around the shell: the settings' log, the virtual clock and what it records.
    struct Host : shell::ShellHost {
        explicit Host(ShellTest& t) : test(t) {}
        void ShieldChanged(const std::string& text) override { test.settings.ShieldChanged(text); }
        void LoadPrivacySettings() override { test.settings.LoadPrivacySettings(); }
        void ResumeThread(long id) override { test.settings.Thread_Resume(id); }
        void EndProcess(int code) override { test.exitCodes.push_back(code); }
        win::SYSTEMTIME Now() override { return test.now; }
        // Logs "file|arguments|folder|show" and reports success unless runsFail is set.
        bool Run(const std::string& f, const std::string& a, const std::string& d, int show) override {
            test.runs.push_back(f + "|" + a + "|" + d + "|" + std::to_string(show));
            return !test.runsFail;
        }
        void Hook(bool on) override { test.hooks.push_back(on); }
        // Always returns an empty path.
        std::string BrowseForFolder(const std::string&, const std::string&) override { return ""; }
        void ShowTip(const std::string&) override {}
        void HideTip() override {}
        ShellTest& test;
    } host{*this};
    // Declared last, so frmMain would be destroyed before the fakes it points to even without the
    // reset in TearDown.
    std::unique_ptr<shell::frmMain> main;
};

}  // namespace vantrell::test
