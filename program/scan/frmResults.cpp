/*
 * Runs the results page. It fills the grid from the scan's findings after dropping ignored
 * threats, and answers the movie's commands to select, describe, apply actions, clear and close.
 * It also keeps the description panel's movie variables in step. All state lives in the shared
 * ScanFront, and the page holds only references to it and to the host. Movie updates are split
 * into separate ErrorTrap steps.
 */
#include "program/scan/frmResults.h"

#include "common/ErrorTrap.h"
#include "common/LogText.h"
#include "common/ScanEngineFormatters.h"
#include "common/modFileFolder.h"
#include "os/files/FileSystemObject.h"
#include "program/scan/ApplyActions.h"
#include "program/scan/ResultsTables.h"
#include "program/scan/ScanTexts.h"
#include "program/modules/modMain.h"
#include "program/shell/MovieContract.h"

namespace vantrell::scan {

namespace variable = shell::movie::variable;
namespace clip = shell::movie::clip;

frmResults::frmResults(ScanFront& front, shell::PageHost& host) : front_(front), host_(host) {
    // A threat picked in the grid is described by the router, like the movie's own command.
    front.Grid.onActivate = [&front, &host](long id, const std::string& sName) {
        // The lambdas hold front and host by reference, so the grid must not call them after
        // either is gone. The index is stored with the name so that Description can tell apart
        // threats whose names read alike.
        front.sCurrentThreat = sName;
        front.lCurrentThreat = id;
        host.Flash_FSCommand(shell::movie::command::ThreatDescription, front.sCurrentThreat);
    };
    front.Grid.onLocation = [&host](const std::string& sLocation) { host.SetMainVar(variable::ThreatLocation, sLocation); };
}

namespace {

int CodeOf(const std::string& text) {
    const auto code = LeadingCode(text);
    // A level or type text without a leading number raises a type mismatch, which ends the trapped
    // step that asked for it.
    if (!code) win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
    return *code;
}

std::string ItemOf(const DB_THREAT& t, const std::string& sItem) {
    if (sItem == "Description") return t.Desc;
    if (sItem == "Type") return t.type;
    if (sItem == "Level") return t.Level;
    return std::string();
}

}  // namespace

// Returns false, after a message box, when every threat is ignored or the grid cannot be bound,
// and true once the results page is shown. It zeroes iInfectedLocations of ignored threats in inf.
bool frmResults::FillList(std::vector<DB_THREAT>& inf, bool bManageInfected) {
    shell::PageHost& main = host_;
    ErrorTrap trap("FillList");
    return trap.guard(false, [&] {
        const std::vector<std::string> list = main.Settings().ReadList(shell::IGNORE_LIST);
        modFileFolder::Program::InitDirPaths();
        host_.Log("Session Scan Results:");
        // remaining counts the shown threats minus one. With three threats and one ignored it ends
        // at 1, and -1 means none is left, which also covers an empty list.
        long remaining = static_cast<long>(inf.size()) - 1;
        bool someIgnored = false;
        for (DB_THREAT& threat : inf) {
            if (IsInIgnoreList(threat.Name, list)) {
                // An ignored threat is marked as having no infected locations, which later hides
                // its row.
                threat.iInfectedLocations = 0;
                --remaining;
                someIgnored = true;
            }
        }
        if (remaining == -1) {
            main.ShowMessage(1, 2, host_.Lang().GetLangMessage(LangText::AllThreatsIgnored),
                             host_.Lang().GetLangMessage(LangText::NoNewThreatsTitle), "", host_.Lang().GetLangMessage(LangText::Ok),
                             "");
            return false;
        }
        // With bManageInfected set, the page neither reports ignored threats nor counts them as
        // new detections.
        if (someIgnored && !bManageInfected)
            main.ShowMessage(1, 2, host_.Lang().GetLangMessage(LangText::SomeThreatsIgnored),
                             host_.Lang().GetLangMessage(LangText::IgnoredThreatsTitle), "",
                             host_.Lang().GetLangMessage(LangText::Ok), "");
        if (!bManageInfected) {
            long& detected = main.Settings().ProgramSettings().NumberOfDetectedThreats;
            // Adds the threats left shown (remaining + 1, two in the example above), capped at
            // 32767.
            detected = std::min(32767L, detected + remaining + 1);
        }
        if (!InitGrid(front_, host_.Lang())) {
            main.ShowMessage(1, 0, host_.Lang().GetLangMessage(LangText::CannotShowResults),
                             host_.Lang().GetLangMessage(LangText::ErrorTitle), "", host_.Lang().GetLangMessage(LangText::Ok), "");
            return false;
        }
        // Rows are hidden by the threat's index, never by their names.
        for (size_t i = 0; i < inf.size(); ++i) {
            // Any threat with no infected locations is hidden, whether ignored or not.
            if (inf[i].iInfectedLocations > 0) continue;
            if (grid::GridRow* row = front_.Grid.RowById(static_cast<long>(i))) row->Hidden = true;
        }
        front_.Grid.SetVisible(true);
        main.ShowPage(shell::page::Results);
        return true;
    });
}

std::string frmResults::GetThreatItemData(const std::string& sThreatName, const std::string& sItem) {
    ErrorTrap trap("GetThreatItemData");
    trap.SetExtra("Item:" + sItem);
    return trap.guard(std::string(), [&] {
        for (const DB_THREAT& t : front_.Infected) {
            // IsInIgnoreList with a one-entry list compares sThreatName, ignoring case, with t's
            // name up to its first code-14 character; the first match wins.
            if (IsInIgnoreList(sThreatName, {t.Name})) return ItemOf(t, sItem);
        }
        return std::string();
    });
}

void frmResults::ParseFSCommand(const std::string& sCommand, const std::string& sArg) {
    if (front_.bApplying) {
        // A command that arrives while the actions are applied (messages are pumped) waits for
        // nothing: it is refused.
        host_.Log("Results: refused [" + EscapeControlCharacters(sCommand, kLoggedTextMax) + "] while actions are applied.");
        return;
    }
    // Unknown commands are ignored.
    if (sCommand == shell::movie::command::SelectAll) SelectAll(sArg);
    else if (sCommand == shell::movie::command::Action) Action();
    else if (sCommand == shell::movie::command::ThreatDescription) Description(sArg);
    else if (sCommand == shell::movie::command::ClearAllThreats) ClearAll();
    else if (sCommand == shell::movie::command::CloseResults) CloseResults();
}

void frmResults::Description(const std::string& sName) {
    shell::PageHost& main = host_;
    ErrorTrap trap("ParseFSCommand  @ Results");
    trap.SetExtra("Command:IDC_FS_ThreatDescription arg:" + EscapeControlCharacters(sName, kLoggedTextMax));
    // The name goes to the movie before any lookup is tried.
    trap.step([&] { main.SetMainVar(variable::ThreatName, sName); });
    const LangMessages& lang = main.Lang();
    const auto Lang = [&lang](const std::string& key, const std::string& def) { return lang.GetLangMessage(key, def); };
    // The grid's row is described by its threat's index, not by its name: another threat's name
    // can read the same (ignoring case).
    const DB_THREAT* row = nullptr;
    const long id = front_.lCurrentThreat;
    // The stored index is used only while it still names exactly this threat; otherwise the first
    // name match, ignoring case, stands in.
    if (sName == front_.sCurrentThreat && id >= 0 && static_cast<size_t>(id) < front_.Infected.size() &&
        front_.Infected[static_cast<size_t>(id)].Name == sName)
        row = &front_.Infected[static_cast<size_t>(id)];
    const auto data = [&](const std::string& sItem) { return row ? ItemOf(*row, sItem) : GetThreatItemData(sName, sItem); };
    std::string levelName;
    trap.step([&] {
        levelName = ScanEngineFormat::GetLevelName(CodeOf(data("Level")), Lang);
        main.SetMainVar(variable::ThreatLevel, levelName);
    });
    trap.step([&] { main.SetMainVar(variable::ThreatType, GetTypeName(lang, CodeOf(data("Type")))); });
    trap.step([&] {
        const std::string desc = data("Description");
        // An empty description falls back to the default text of the threat's type.
        main.SetMainVar(variable::ThreatDescription, !desc.empty() ? desc : GetDefaultDesc(lang, CodeOf(data("Type"))));
    });
    trap.step([&] {
        // Level is parsed again so that a bad level raises here too, rather than recommending from
        // the empty levelName left by the failed step above.
        CodeOf(data("Level"));
        main.SetMainVar(variable::ThreatRecommendedAction, ScanEngineFormat::GetRecommendedAction(levelName, Lang));
    });
}

void frmResults::SelectAll(const std::string& sArg) {
    ErrorTrap trap("ParseFSCommand  @ Results");
    trap.SetExtra("Command:SelectAll arg:" + EscapeControlCharacters(sArg, kLoggedTextMax));
    for (grid::GridRow& row : front_.Grid.Rows()) {
        trap.step([&] {
            // "0" asks for each row's recommended action from its threat's level; a row whose ID
            // indexes no threat raises and keeps its action.
            if (sArg == "0") {
                if (row.ID < 0 || static_cast<size_t>(row.ID) >= front_.Infected.size())
                    win::Raise(win::vbErrSubscriptOutOfRange, "Vantrell", "Subscript out of range");
                row.Action = RecommendedActionCode(CodeOf(front_.Infected[static_cast<size_t>(row.ID)].Level));
            } else {
                // Other arguments are THREAT_ACTION numbers with trailing blanks allowed: "2 "
                // stores "1" (Quarantine), and numbers outside 1 to 4 store "4". A non-numeric or
                // over-long argument raises for every row.
                const std::string arg = sArg.substr(0, sArg.find_last_not_of(' ') + 1);
                if (arg.empty() || arg.size() > 4 || arg.find_first_not_of("0123456789") != std::string::npos)
                    win::Raise(win::vbErrTypeMismatch, "Vantrell", "Type mismatch");
                const int code = std::stoi(arg);
                row.Action = code >= 1 && code <= 4 ? std::to_string(code - 1) : "4";
            }
        });
    }
    front_.Grid.Changed();
}

void frmResults::DeleteResultFiles(bool bBoth) {
    ErrorTrap trap("ParseFSCommand  @ Results");
    win::FileSystemObject fso;
    // The result files sit in the program's folder. Infected.vtl always goes, and mInfected.vtl
    // only with bBoth, as ClearAll asks and Action does not.
    const std::string folder = modMain::AppPath();
    trap.step([&] {
        if (fso.FileExists(folder + "\\Infected.vtl")) fso.DeleteFile(folder + "\\Infected.vtl", true);
    });
    if (bBoth) trap.step([&] {
        if (fso.FileExists(folder + "\\mInfected.vtl")) fso.DeleteFile(folder + "\\mInfected.vtl", false);
    });
}

void frmResults::Action() {
    shell::PageHost& main = host_;
    if (front_.Infected.empty() || !front_.Grid.Bound()) {
        // After "ClearAll" there is nothing to apply.
        CloseResults();
        return;
    }
    std::vector<std::pair<long, std::string>> codes;
    for (const grid::GridRow& row : front_.Grid.Rows())
        if (!row.Hidden) codes.emplace_back(row.ID, row.Action);
    ActionRun run(front_, host_);
    // bApplying makes ParseFSCommand refuse commands that arrive while the run pumps messages; it
    // is cleared as soon as the run's step returns.
    front_.bApplying = true;
    ErrorTrap trap("ParseFSCommand  @ Results");
    trap.SetExtra("Command:IDC_FS_Action arg:");
    trap.step([&] { run.ApplyActions(front_.Infected, codes); });
    front_.bApplying = false;
    const ApplyOutcome& outcome = run.Outcome();
    trap.step([&] { main.SetMainVar(variable::RootResultmsg, "0"); });
    // A reboot box comes first when the run left items for the restart.
    if (outcome.rebootItems > 0)
        trap.step([&] {
            main.ShowMessage(1, 1, host_.Lang().GetLangMessage(LangText::NeedReboot),
                             host_.Lang().GetLangMessage(LangText::NeedRebootTitle), "", host_.Lang().GetLangMessage(LangText::Ok),
                             "");
        });
    // Clean() picks the title here and, at the end, the second ShowMessage argument of the outcome
    // box.
    const std::string title = outcome.Clean() ? host_.Lang().GetLangMessage(LangText::ActionsAppliedTitle)
                                              : host_.Lang().GetLangMessage(ScanText::ActionsNotAllApplied);
    std::string message;
    trap.step([&] {
        message = run.OutcomeMessage();
        main.SetMainVar(variable::resultmsg, "1");
        main.SetMainVar(variable::title, title);
        main.SetMainVar(variable::message, message);
        main.SetMainVar(variable::Middle, host_.Lang().GetLangMessage(LangText::Ok));
    });
    // Only Infected.vtl is deleted here, and the findings list is cleared before the AfterScan
    // clip plays.
    DeleteResultFiles(false);
    front_.Infected.clear();
    trap.step([&] {
        main.Window().Flash().TGotoFrame(clip::AfterScan, 1);
        main.Window().Flash().TPlay(clip::AfterScan);
    });
    CloseResults();
    // The outcome is a box like every other, over the page the window went back to: it holds the
    // window until it is answered.
    trap.step([&] {
        main.ShowMessage(1, outcome.Clean() ? 2 : 0, message, title, "", host_.Lang().GetLangMessage(LangText::Ok), "");
    });
}

void frmResults::ClearAll() {
    DeleteResultFiles(true);
    // With Infected empty and the grid unbound, a later Action closes the page instead of applying
    // anything.
    front_.Infected.clear();
    front_.Grid.Unbind();
    // The description panel no longer describes anything; the movie leaves "Apply" off with it.
    ErrorTrap trap("ParseFSCommand  @ Results");
    trap.SetExtra("Command:IDC_FS_ClearAll_Threats arg:");
    // The current threat is forgotten so that no later description uses a stale index.
    front_.sCurrentThreat.clear();
    front_.lCurrentThreat = -1;
    for (const char* var : {variable::ThreatName, variable::ThreatLevel, variable::ThreatType,
                            variable::ThreatDescription, variable::ThreatRecommendedAction, variable::ThreatLocation})
        trap.step([&] { host_.SetMainVar(var, ""); });
}

void frmResults::Unload() {
    // Another page takes the window: the grid goes with this page, but the findings and the
    // actions chosen for them wait for the scan page to bring them back.
    front_.Grid.SetVisible(false);
}

void frmResults::CloseResults() {
    shell::PageHost& main = host_;
    ErrorTrap trap("ParseFSCommand  @ Results");
    trap.SetExtra("Command:IDC_FS_CloseResults arg:");
    // Clears the findings whether the page is left by Action or by the movie's close command; the
    // grid is unbound after the movie moves to the home frames.
    front_.Infected.clear();
    trap.step([&] {
        player::MoviePlayer& flash = main.Window().Flash();
        flash.TGotoFrame(clip::LargForm, shell::movie::frame::HomeFromResults);
        flash.TPlay(clip::LargForm);
        flash.TGotoFrame(clip::MainScanButton, shell::movie::frame::ScanButtonSettled);
        flash.TPlay(clip::SmallForm);
    });
    front_.Grid.Unbind();
    front_.Grid.SetVisible(false);
    // The settings are pushed back into the movie before the home page is shown.
    trap.step([&] { main.Settings().SetSettingsIntoFlash(); });
    trap.step([&] { main.ShowPage(shell::page::Home); });
}

}  // namespace vantrell::scan
