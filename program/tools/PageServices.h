#pragma once
// What the tools and privacy pages use of the main window and of the settings: the movie's
// variables, the message popup, the tooltip, the running shields and the start of a program. The
// program puts in its own once the main window exists; tests put in theirs.
#include <functional>
#include <string>

#include "common/ShieldRecords.h"
#include "os/WinTypes.h"

namespace modTools {

using vantrell::SHEILD_TYPE;

// The one record of which shields run: the page asks it, and stops and starts through it, and
// never changes what it records.
class RunningShields {
public:
    virtual ~RunningShields() = default;
    virtual bool IsRunning(SHEILD_TYPE iSheild) = 0;
    // Each raises when the engine refuses.
    virtual void Stop(SHEILD_TYPE iSheild) = 0;
    virtual void Start(SHEILD_TYPE iSheild) = 0;
};

// A record of running shields made of three calls.
class ShieldCalls final : public RunningShields {
public:
    std::function<bool(SHEILD_TYPE)> Running;
    std::function<void(SHEILD_TYPE, bool bOn)> Switch;
    bool IsRunning(SHEILD_TYPE iSheild) override { return Running && Running(iSheild); }
    void Stop(SHEILD_TYPE iSheild) override {
        if (Switch) Switch(iSheild, false);
    }
    void Start(SHEILD_TYPE iSheild) override {
        if (Switch) Switch(iSheild, true);
    }
};

// The settings model's record, which the running program's pages use (put in by the program).
void SetProgramShields(RunningShields* shields);

struct PageServices {
    std::function<void(const std::string& sName, const std::string& sValue)> SetMainVar;
    // A modal message popup of the main window; the button pressed (6 Yes).
    std::function<long(long iNumberOfButtons, long miTYpe, const std::string& sMessage, const std::string& sTitle,
                       const std::string& sLeft, const std::string& sMiddle, const std::string& sRight)>
        ShowMessage;
    // Sends a clip of the main movie to a frame.
    std::function<void(const std::string& sClip, int iFrame)> GotoFrame;
    std::function<void(const std::string& sText)> ShowTip;
    std::function<void()> HideTip;
    RunningShields* Shields = nullptr;
    // Starts a command line with a normal, activated window, without waiting; false when it
    // cannot be started.
    std::function<bool(const std::string& sCommandLine)> Run;
    win::HWND hWnd = 0;
};

PageServices& Services();
void SetPageServices(PageServices services);

// The main movie shows the page at `iFrame` of "_root.largForm", whoever opened the page.
void ShowPageFrame(int iFrame);

// Starts a command line through the shell; false when it does not start.
bool RunCommandLine(win::HWND hWnd, const std::string& sCommandLine);

// A shield stopped for a while: stopped when it runs, and started again when the scope ends, on
// every way out. A failed start is reported under `sMethod`.
class ShieldPause {
public:
    ShieldPause(SHEILD_TYPE iSheild, std::string sMethod);
    ~ShieldPause();
    ShieldPause(const ShieldPause&) = delete;
    ShieldPause& operator=(const ShieldPause&) = delete;

private:
    SHEILD_TYPE shield_;
    std::string method_;
    bool stopped_ = false;
};

}  // namespace modTools
