// The main and scan movies' commands: what the shell handles itself, and what goes to the active
// page.
#include "program/shell/frmMain.h"

#include "common/LogText.h"
#include "common/ErrorTrap.h"
#include "os/files/FileSystemObject.h"
#include "program/shell/AboutFigures.h"
#include "program/shell/HomeStatus.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::shell {

namespace {

// An empty alert record, passed to ShowAlert when a list entry's details are shown, since those
// details come from no shield.
const ALERT_INFO kEmptyAlert{};

}  // namespace

// DeepQuick is routed exactly as ScanDeep. After every command the home status is refreshed from
// the settings, unless the command ended the program, for example Close answered with End.
void frmMain::Flash_FSCommand(const std::string& sCommand, const std::string& sArgs) {
    if (ended_) return;
    const std::string command = sCommand == movie::command::DeepQuick ? movie::command::ScanDeep : sCommand;
    RouteCommand(command, sArgs);
    if (!ended_) RefreshStatus(*parts_.settings, parts_.window->Flash(), modMain::AppPath());
}

// The command is compared in order against the commands the shell handles itself, which cover the
// window, the lists and page navigation. Any other command goes to the active page's
// ParseFSCommand. Each action runs as a trap step, so a failure is logged with the extra text and
// the later steps of the same command still run.
void frmMain::RouteCommand(const std::string& command, const std::string& args) {
    ErrorTrap trap("Flash_FSCommand event");
    // The movie's command is escaped and cut to kLoggedTextMax before it enters the logged text,
    // together with the name of the page that was active.
    trap.SetExtra(Lang().GetLangMessage(LangText::FlashCommandError) +
                  EscapeControlCharacters(command, kLoggedTextMax, true) + "]: Current Form:" + pages_.ActivePageName());
    SettingsFront& settings = *parts_.settings;
    MainWindow& window = *parts_.window;
    if (command == movie::command::Start) {
        trap.step([&] { pages_.ShowPage(page::Home); });
    } else if (command == movie::command::Drag) {
        trap.step([&] { window.Drag(); });
    } else if (command == movie::command::Close) {
        trap.step([&] { ConfirmExit(); });
    } else if (command == movie::command::Reset) {
        trap.step([&] { ResetStatus(settings, window.Flash(), modMain::AppPath()); });
    } else if (command == movie::command::LiveUpdate) {
        trap.step([&] { UpdateAsked(); });
    } else if (command == movie::command::Minimize) {
        trap.step([&] { window.SetVisible(false); });
    } else if (command == movie::command::Alerts) {
        // The settings are written into the movie before RefreshAlerts is set to "1", in two
        // steps, so a failed write still raises the refresh.
        trap.step([&] { settings.SetSettingsIntoFlash(); });
        trap.step([&] { SetMainVar(movie::variable::RefreshAlerts, "1"); });
    } else if (command == movie::command::Help) {
        trap.step([&] {
            // The help ships as a web page beside the place of the compiled help file.
            const std::string chm = modMain::AppPath() + "\\Help.chm";
            const std::string html = modMain::AppPath() + "\\Help.html";
            // The compiled help is used when it exists, otherwise the web page. If Run reports
            // failure, a box names the full path that could not be opened.
            const bool useChm = win::FileSystemObject().FileExists(chm);
            const std::string help = useChm ? chm : html;
            // Without a browser nothing would show: the user is told where the help is.
            if (!Run(help, "0", modMain::AppPath(), win::SW_SHOWMAXIMIZED))
                ShowMessage(1, 2, Lang().GetLangMessage(LangText::HelpNotOpened) + " " + help + ".",
                            Lang().GetLangMessage(LangText::ProgramTitle), "", Lang().GetLangMessage(LangText::Ok), "");
        });
    } else if (command == movie::command::RemoveAllowed) {
        trap.step([&] { RemoveListEntry(ALLOWED_LIST, args); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::RemoveBlocked) {
        trap.step([&] { RemoveListEntry(BLOCKED_LIST, args); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::ClearAllAllow || command == movie::command::ClearAllBlocked) {
        const bool allowed = command == movie::command::ClearAllAllow;
        bool sure = false;
        trap.step([&] { sure = SureToRemoveAll(*this, allowed ? LangText::ClearAllAllowed : LangText::ClearAllBlocked); });
        // sure stays false both when the user refuses and when the question's step fails, so a
        // failure never clears a list.
        if (!sure) return;
        trap.step([&] { settings.ClearList(allowed ? ALLOWED_LIST : BLOCKED_LIST); });
        trap.step([&] { settings.SetSettingsIntoFlash(); });
    } else if (command == movie::command::AllowedItemClick) {
        trap.step([&] { ShowListEntry(ALLOWED_LIST, args); });
    } else if (command == movie::command::BlockedItemClick) {
        trap.step([&] { ShowListEntry(BLOCKED_LIST, args); });
    } else if (command == movie::command::Scan) {
        trap.step([&] { pages_.ShowPage(page::Scan); });
        // The scan page brings back findings left waiting on the results page.
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    } else if (command == movie::command::Settings || command == movie::command::SystemShields) {
        // SystemShields opens the same Settings page as Settings, and the command is not passed on
        // to it.
        trap.step([&] { pages_.ShowPage(page::Settings); });
    } else if (command == movie::command::ManageLists || command == movie::command::ManageListsShort) {
        // Unlike Settings, the list commands are forwarded to the page after it is shown, so the
        // page can act on them.
        trap.step([&] { pages_.ShowPage(page::Settings); });
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    } else if (command == movie::command::ToolsSection) {
        trap.step([&] { pages_.ShowPage(page::Tools); });
    } else if (command == movie::command::Privacy) {
        trap.step([&] {
            // The privacy settings are reloaded in their own step, so a failed load still shows
            // the page.
            host_.LoadPrivacySettings();
        });
        trap.step([&] { pages_.ShowPage(page::Privacy); });
    } else if (command == movie::command::AboutUs) {
        trap.step([&] { ShowAboutFigures(window.Flash(), modMain::AppPath()); });
    } else {
        trap.step([&] { pages_.ParseFSCommand(command, args); });
    }
}

// The argument is trimmed of spaces and must be 1 to 9 digits and below the row count. With 3
// rows, " 2 " removes the row at index "2". "3", "-1", "" and "2a" all throw subscript out of
// range. The trimmed text, not the raw argument, is what is given to GetItemByIndex.
void frmMain::RemoveListEntry(LIST_TYPE iList, const std::string& sArgs) {
    // Only an index of a row of the list is taken.
    const auto items = parts_.settings->ReadList(iList);
    std::string index = sArgs;
    index.erase(0, index.find_first_not_of(' '));
    index.erase(index.find_last_not_of(' ') + 1);
    // At most nine digits keeps std::stoul from overflowing, so only the range check below can
    // reject a well-formed number.
    const bool digits = !index.empty() && index.size() <= 9 && index.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoul(index) >= items.size())
        throw win::RuntimeError(
            win::vbErrSubscriptOutOfRange, "Vantrell",
            "Subscript out of range: no row " + EscapeControlCharacters(sArgs, kLoggedTextMax, true));
    parts_.settings->RemoveItemFromList(iList, parts_.settings->GetItemByIndex(index, iList));
}

void frmMain::ShowListEntry(LIST_TYPE iList, const std::string& sArgs) {
    // The argument "undefined" shows nothing. Any other text is looked up as an index.
    if (sArgs == "undefined") return;
    const std::string text = parts_.settings->GetFullItemByIndex(sArgs, iList);
    // Owned by the main window: the details open beside the list they belong to.
    popups_.ShowAlert(1, 1, kEmptyAlert, 1, 2, text, Lang().GetLangMessage(LangText::DetailsTitle), "",
                      Lang().GetLangMessage(LangText::Ok), "", "", "", parts_.window->Hwnd());
}

// Only Abort is taken from the scan movie and forwarded to the active page. Every other command is
// ignored, as is everything once the program has ended.
void frmMain::Flash2_FSCommand(const std::string& sCommand, const std::string& sArgs) {
    if (ended_ || sCommand != movie::command::Abort) return;
    ErrorTrap trap("Flash2_FSCommand event");
    trap.SetExtra(Lang().GetLangMessage(LangText::FlashCommandError) +
                  EscapeControlCharacters(sCommand, kLoggedTextMax, true) + "]: Current Form:" + pages_.ActivePageName());
    trap.step([&] { pages_.ParseFSCommand(sCommand, sArgs); });
}

}  // namespace vantrell::shell
