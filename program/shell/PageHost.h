#pragma once
// All a page form gets of the program: the page switcher hands it to every page it makes, and a
// page reaches nothing else of the shell (the engine it reaches through program/engine). The shell
// is the program's host; page tests use a fake one (tests/support/FakePageHost.h).
#include <string>

#include "common/ShieldRecords.h"
#include "os/types/WinTypes.h"
#include "program/modules/LangMessages.h"
#include "program/modules/LanguageTexts.h"
#include "program/shell/MainWindow.h"
#include "program/shell/SettingsFront.h"

namespace vantrell::shell {

class PageHost {
public:
    virtual ~PageHost() = default;

    // The movies: the main window with its main movie (Flash) and scan movie (Flash2), their
    // frames, and the scan panel over the work area.
    virtual MainWindow& Window() = 0;
    // A variable of the main movie, and of the scan movie.
    virtual void SetMainVar(const std::string& sName, const std::string& sValue) = 0;
    virtual void SetScanVar(const std::string& sName, const std::string& sValue) = 0;

    // A modal message popup of the main window; the button pressed (6 Yes). `sDefault`, when
    // given, is the caption of its default button, which a box nobody can answer answers with.
    virtual long ShowMessage(long iNumberOfButtons, long miTYpe, const std::string& sMessage,
                             const std::string& sTitle, const std::string& sLeft, const std::string& sMiddle,
                             const std::string& sRight, const std::string& sDefault = "") = 0;

    // Starts a program or opens a document through the shell, without waiting; false when it
    // cannot be started.
    virtual bool Run(const std::string& sFile, const std::string& sArgs, const std::string& sFolder, int iShow) = 0;
    // The folder picker: the chosen folder, or "" when the user cancels.
    virtual std::string BrowseForFolder(const std::string& sTitle, const std::string& sStartFolder) = 0;
    // A line of the program's log (the engine's logger).
    virtual void Log(const std::string& sLine) = 0;
    // The language texts, in the language the settings choose.
    virtual const LangMessages& Lang() = 0;
    // The main window's handle, the owner of what a page opens.
    virtual win::HWND Hwnd() = 0;

    // The settings, the lists, and the one record of running shields; a page stops and starts a
    // shield through SwitchShield.
    virtual SettingsFront& Settings() = 0;
    virtual bool IsShieldRunning(SHEILD_TYPE iSheild) = 0;
    virtual void SwitchShield(SHEILD_TYPE iSheild, bool bOn) = 0;
    // Lets a thread the scan held still go on.
    virtual void Thread_Resume(long lThreadId) = 0;

    // The tooltip beside the mouse.
    virtual void ShowTip(const std::string& sText) = 0;
    virtual void HideTip() = 0;

    // The player window hook, taken off and put back around work that needs the player's own menu.
    virtual void StartHook() = 0;
    virtual void StopHook() = 0;

    // Another page becomes the active one; a command goes to the main movie's router, or to the
    // active page alone.
    virtual void ShowPage(const std::string& sForm) = 0;
    virtual void Flash_FSCommand(const std::string& sCommand, const std::string& sArgs) = 0;
    virtual void PageCommand(const std::string& sCommand, const std::string& sArgs) = 0;
};

// Asks `question` before a whole list goes, with Yes and No; true on Yes. What goes cannot come
// back, so No is the default, also the answer of a box nobody can answer.
inline bool SureToRemoveAll(PageHost& host, const LangText::Text& question) {
    const LangMessages& lang = host.Lang();
    const std::string no = lang.GetLangMessage(LangText::No);
    return host.ShowMessage(2, 3, lang.GetLangMessage(question), lang.GetLangMessage(LangText::RemoveAllTitle),
                            lang.GetLangMessage(LangText::Yes), "", no, no) == 6;
}

}  // namespace vantrell::shell
