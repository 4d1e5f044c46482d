/*
 * Runs the tools page, where the movie's commands pick a tool kind, remove one listed entry, show
 * an entry's tooltip, or back up and restore the kind. ParseFSCommand drops a repeat of the last
 * command unless it is one of four repeatable ones, then runs the command under an error trap.
 * Each listing is pushed to the movie as numbered variables and kept in ToolList_, which later
 * item indexes refer to. Restores, and removals of kinds marked for it, run with the kind's shield
 * paused.
 */
#include "program/tools/frmTools.h"

#include "common/ErrorTrap.h"
#include "common/ShieldRecords.h"
#include "os/types/RuntimeError.h"
#include "program/modules/LanguageTexts.h"
#include "program/modules/modMain.h"
#include "program/tools/PageServices.h"
#include "program/tools/ToolKinds.h"
#include "program/tools/modToolsBackup.h"
#include "program/tools/modToolsLists.h"
#include "program/tools/modToolsRemove.h"
#include "program/shell/MovieContract.h"

namespace vantrell::tools {

namespace {

namespace variable = shell::movie::variable;

// Looks up the text in the host's current language.
std::string L(shell::PageHost& host, const LangText::Text& text) { return host.Lang().GetLangMessage(text); }

// A two-button question with Yes on the left and No on the right; its answer is compared with
// kYes.
long Ask(shell::PageHost& host, const LangText::Text& text, const LangText::Text& title) {
    return host.ShowMessage(2, 3, L(host, text), L(host, title), L(host, LangText::Yes), "", L(host, LangText::No));
}

// A one-button notice whose only button, OK, sits in the middle slot.
void Tell(shell::PageHost& host, long miTYpe, const std::string& text, const std::string& title) {
    host.ShowMessage(1, miTYpe, text, title, "", L(host, LangText::Ok), "");
}

// The answer code for Yes, the same value as the Windows IDYES.
constexpr long kYes = 6;

}  // namespace

SHEILD_TYPE ShieldOfTool(modTools::TOOL_TYPE t) {
    const modTools::ToolKind* kind = modTools::ToolKindOf(t);
    // A number that names no kind falls back to the hosts shield.
    return kind != nullptr ? kind->Shield : Hosts;
}

void frmTools::Load() {
    // Clearing the last command lets the first command after loading run, even if it equals the
    // one that came before.
    LastCommand.clear();
    ShowPageFrame(host_, shell::movie::frame::Tools);
}

void frmTools::Unload() {
    host_.HideTip();
}

void frmTools::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    host_.HideTip();
    // These four commands may repeat. Any other command equal to the last one is ignored, such as
    // a second click on the same manager's tab.
    const bool repeatable = sCommand == shell::movie::command::RemoveToolItem || sCommand == shell::movie::command::ShowToolTip ||
                            sCommand == shell::movie::command::ToolsRestore || sCommand == shell::movie::command::ToolsBackUp;
    if (sCommand == LastCommand && !repeatable) return;
    LastCommand = sCommand;
    ErrorTrap trap("ParseFSCommand");
    // The command is cut to 200 characters in the error's extra text.
    trap.SetExtra(L(host_, LangText::FlashCommandError) + sCommand.substr(0, 200) + "]");
    trap.step([&] { RunCommand(sCommand, sArg); });
}

void frmTools::RunCommand(const std::string& sCommand, const std::string& sArg) {
    // A manager's tab command makes its kind the current one and lists it.
    if (const modTools::ToolKind* kind = modTools::ToolKindOfCommand(sCommand)) {
        CurrentTool = kind->Type;
        SetToolIntoList();
        return;
    }
    if (sCommand == shell::movie::command::RemoveToolItem) {
        if (Ask(host_, LangText::RemoveToolItemQuestion, LangText::RemoveToolItemTitle) != kYes) {
            // Declining resets the movie's selection flag and leaves the list as it was.
            host_.SetMainVar(variable::selectMeTools, "1");
            return;
        }
        const long index = ItemIndex(sArg);
        const modTools::ToolKind* kind = modTools::ToolKindOf(CurrentTool);
        if (kind != nullptr && kind->PauseToRemove) {
            // The shield takes a fresh snapshot of what the removal rewrote when it starts again.
            ShieldPause pause(host_, kind->Shield, "ParseFSCommand");
            DelCurrTooItem(index);
        } else {
            DelCurrTooItem(index);
        }
    } else if (sCommand == shell::movie::command::ShowToolTip) {
        // ItemIndex throws for an index outside the current list, so the trap reports it instead
        // of reading past the items.
        const modTools::TOOL_ITEM& item = ToolList_.Items[static_cast<size_t>(ItemIndex(sArg))];
        host_.ShowTip(item.Name + " = " + item.Details);
    } else if (sCommand == shell::movie::command::ToolsBackUp) {
        Backup();
    } else if (sCommand == shell::movie::command::ToolsRestore) {
        if (Ask(host_, LangText::RestoreToolQuestion, LangText::RestoreToolTitle) != kYes) return;
        Restore();
    }
}

// Accepts at most five digits with blanks around them. For example, " 3 " gives 3, while "-1",
// "3a", or an index not below the item count throws a subscript error.
long frmTools::ItemIndex(const std::string& sArg) const {
    std::string text = sArg;
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    const bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stol(text) >= static_cast<long>(ToolList_.Items.size()))
        throw win::RuntimeError(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range: no item [" + sArg.substr(0, 40) + "]");
    return std::stol(text);
}

void frmTools::Backup() {
    // A failed backup is reported and shown to the user; only a successful one shows the backed-up
    // notice.
    try {
        modTools::BackupTool(engine_, CurrentTool);
    } catch (const win::RuntimeError& error) {
        ReportError(error, "ParseFSCommand", "The backup failed");
        Tell(host_, 0, "The backup failed: " + error.Description, L(host_, LangText::ProgramTitle));
        return;
    }
    Tell(host_, 2, L(host_, LangText::ToolBackedUpNotice), L(host_, LangText::ToolBackedUpTitle));
}

void frmTools::Restore() {
    // The shield stays stopped for the whole restore and the backup after it, and restarts when
    // the function returns by any path.
    ShieldPause pause(host_, ShieldOfTool(CurrentTool), "ParseFSCommand");
    try {
        modTools::RestoreTool(engine_, CurrentTool);
    } catch (const win::RuntimeError& error) {
        ReportError(error, "ParseFSCommand", "The restore failed");
        // The list is read again even after a failure, since the restore may have changed part of
        // it.
        SetToolIntoList();
        Tell(host_, 0, "The restore failed: " + error.Description, L(host_, LangText::ProgramTitle));
        return;
    }
    SetToolIntoList();
    // The restored state is the one to come back to next time.
    modTools::BackupTool(engine_, CurrentTool);
}

void frmTools::SetToolIntoList() {
    ErrorTrap trap("SetToolIntoList()");
    trap.step([&] {
        // Zero items and a raised update flag go out first, so the movie clears its list before
        // the new one is read.
        host_.SetMainVar(variable::NumberOfToolItems, "0");
        host_.SetMainVar(variable::UpdateTollsList, "1");
        ToolList_ = modTools::GetToolInfo(CurrentTool);
        // The movie marks the manager the list belongs to.
        host_.SetMainVar(variable::ToolsManager, std::to_string(CurrentTool));
        // An empty kind keeps the cleared list and raises the update flag again.
        if (ToolList_.Count == 0) {
            host_.SetMainVar(variable::NumberOfToolItems, "0");
            host_.SetMainVar(variable::UpdateTollsList, "1");
            return;
        }
        host_.SetMainVar(variable::NumberOfToolItems, std::to_string(ToolList_.Count));
        // Names and then details go out as numbered variables starting at 0, and the update flag
        // is raised last, after all of them.
        for (size_t i = 0; i < ToolList_.Items.size(); ++i)
            host_.SetMainVar(variable::NamesOfToolItems + std::to_string(i), ToolList_.Items[i].Name);
        for (size_t i = 0; i < ToolList_.Items.size(); ++i)
            host_.SetMainVar(variable::ToolItemsDetails + std::to_string(i), ToolList_.Items[i].Details);
        host_.SetMainVar(variable::UpdateTollsList, "1");
    });
}

void frmTools::DelCurrTooItem(long index) {
    // The list is read again after the removal, so the indexes match what the movie shows.
    modTools::DeleteToolItem(ToolList_, index);
    SetToolIntoList();
}

}  // namespace vantrell::tools
