#include "program/scan/ApplyActions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "common/ErrorTrap.h"
#include "common/LogText.h"
#include "common/SafePathComponent.h"
#include "common/VBRuntime.h"
#include "os/files/FileSystemObject.h"
#include "os/files/RebootOperations.h"
#include "os/files/Files.h"
#include "os/types/Text.h"
#include "os/types/WinError.h"
#include "program/engine/BackupArchive.h"
#include "program/engine/Remover.h"
#include "program/scan/ActionThread.h"
#include "program/scan/FindingForms.h"
#include "program/scan/ResultsTables.h"
#include "common/ScanEngineFormatters.h"
#include "common/modReg.h"
#include "program/scan/ScanTexts.h"
#include "program/modules/modFileFolder.h"
#include "program/modules/modMain.h"

namespace vantrell::scan {

namespace {

void Raise16(long& counter) {
    if (counter < 32767) ++counter;
}

// The names come from the definitions: shown printable, so none can forge a line of the message.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + EscapeControlCharacters(n, kLoggedTextMax);
    return text;
}

// Every line of the hosts file that is the entry goes; a file without it is left as it is.
void RemoveHostsLine(const std::string& sLine) {
    if (!win::FileSystemObject().FileExists(modFileFolder::Program::HostsFilePath())) return;
    modFileFolder::Program::RemoveHostsLines(
        [&](const std::string& sFileLine) { return VBRuntime::Trim(sFileLine) == sLine; });
}

}  // namespace

struct ActionRun::Engines {
    // Made first, ended last: the objects below are released on it.
    ActionThread thread;
    engine_client::Remover remove;
    RemovalGuard guard = ProductRemovalGuard();
    ~Engines() {
        try {
            thread.Run([&] { remove.Release(); });
        } catch (...) {
            // A release raises nothing the run could still report.
        }
    }
};

ActionRun::~ActionRun() { delete engines_; }

bool ActionRun::AllDone(const ApplyOutcome& before) const {
    return outcome_.failedItems == before.failedItems && outcome_.rebootItems == before.rebootItems &&
           outcome_.notHandledItems == before.notHandledItems;
}

void ActionRun::Note(std::vector<std::string>& list, const std::string& sName) {
    if (std::find(list.begin(), list.end(), sName) == list.end()) list.push_back(sName);
}

void ActionRun::Progress() {
    if (!progress_ || lTotal_ <= 0) return;
    // Halves go to the even neighbour.
    progress_->SetValue(static_cast<int>(std::nearbyint(static_cast<double>(lDone_) / lTotal_ * 100.0)));
}

void ActionRun::ApplyActions(std::vector<DB_THREAT>& Infected, const std::vector<std::pair<long, std::string>>& codes) {
    std::map<long, std::string> byId(codes.begin(), codes.end());
    // Only threats with locations take a code; an ignored one is never acted on.
    std::vector<bool> coded(Infected.size(), false);
    for (size_t i = 0; i < Infected.size(); ++i) {
        const auto it = byId.find(static_cast<long>(i));
        if (Infected[i].iInfectedLocations < 1 || it == byId.end()) continue;
        Infected[i].Action = it->second;
        coded[i] = true;
        lTotal_ += Infected[i].iInfectedLocations;
    }
    shell::PageHost& main = host_;
    ProgramSettingsRecord& settings = main.Settings().ProgramSettings();
    shred_ = settings.ShredMalware;
    ErrorTrap trap("ApplyActions");
    main.StopHook();
    if (front_.progress) progress_ = front_.progress();
    if (progress_) {
        progress_->Show();
        progress_->SetValue(0);
    }
    modMain::PumpMessages();
    modMain::PumpMessages();
    engines_ = new Engines;

    for (size_t i = 0; i < Infected.size(); ++i) {
        if (!coded[i]) continue;
        DB_THREAT& threat = Infected[i];
        const std::string& code = threat.Action;
        const ApplyOutcome before = outcome_;
        if (code == "0") {
            trap.step([&] {
                if (progress_) progress_->SetTitle(host_.Lang().GetLangMessage(LangText::RemovingThreat) + threat.Name);
            });
            RemoveThreatFindings(threat);
            if (outcome_.failedItems == before.failedItems) Raise16(settings.NumberOfRemovedThreats);
            if (AllDone(before)) Note(outcome_.removedThreats, threat.Name);
        } else if (code == "1") {
            if (QuarantineThreat(threat)) {
                RemoveThreatFindings(threat);
                if (AllDone(before)) Note(outcome_.quarantinedThreats, threat.Name);
            }
        } else if (code == "2" || code == "3") {
            Note(outcome_.ignoredThreats, threat.Name);
            modMain::PumpMessages();
            trap.step([&] {
                if (progress_) progress_->SetTitle(host_.Lang().GetLangMessage(LangText::IgnoringThreat) + threat.Name);
            });
            lDone_ += threat.iInfectedLocations;
            Progress();
            if (code == "3") {
                const auto level = LeadingCode(threat.Level);
                const std::string levelName =
                    level ? ScanEngineFormat::GetLevelName(*level, [this](const std::string& k, const std::string& d) {
                        return host_.Lang().GetLangMessage(k, d);
                    })
                          : "";
                trap.step([&] { main.Settings().AddItemToList(shell::IGNORE_LIST, threat.Name + "\x0e" + levelName); });
                Raise16(settings.NumberOfIgnoredThreats);
            }
            modMain::PumpMessages();
        }
        trap.step([&] { main.Settings().SaveStatusCounters(); });
    }
    trap.step([&] { ResumeThreads(Infected); });
    if (progress_) progress_->Hide();
    progress_.reset();
    main.StartHook();
    delete engines_;
    engines_ = nullptr;
}

namespace {

// What a removal did. The engine answers False both for a delete left for the restart and for a
// refusal (and never True for a key or a value): what is left on the machine tells them apart.
enum class Removal { Failed, Removed, LeftForReboot };

Removal FileOrFolderOutcome(bool removed, const std::string& path) {
    if (removed) return Removal::Removed;
    return win::IsDeletePendingUntilReboot(path) ? Removal::LeftForReboot : Removal::Failed;
}

// A key or value counts as removed once it is not there, also when an earlier item took it.
Removal RegistryOutcome(const std::string& key, const std::string* valueName) {
    const win::LONG there = valueName ? modReg::IsRegKey_ValueExist(key, *valueName) : modReg::IsRegKey_ValueExist(key);
    return there == static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND) ? Removal::Removed : Removal::Failed;
}

// A key or value already gone when its turn comes (an earlier item took its key with it, or named
// it too) is done: the engine is not asked, so it logs no failure for it.
// Whether the place a scan found, named as it stood on disk, is gone and its name now leads only to
// another file or folder whose name differs from it in case: that one is the user's, and nothing
// done for the finding reaches it.
bool OnlyATwinLeft(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    if (modFileFolder::Program::IsThereExactly(path)) return false;
    const auto now = win::LongPathOf(path);
    return now && *now != path && win::EqualsNoCase(*now, path);
}

bool Gone(const RemovalStep& step) {
    if (step.op == RemovalStep::Key) return RegistryOutcome(step.path, nullptr) == Removal::Removed;
    if (step.op == RemovalStep::Value) return RegistryOutcome(step.path, &step.name) == Removal::Removed;
    if (step.op == RemovalStep::File || step.op == RemovalStep::Folder) return OnlyATwinLeft(step.path);
    return false;
}

}  // namespace

void ActionRun::RemoveThreatFindings(const DB_THREAT& threat) {
    ErrorTrap trap("RemoveThreatFindings");
    for (size_t j = 0; j < threat.Fields.size(); ++j) {
        const std::string kind = GetFieldLocationKind(static_cast<int>(j));
        for (const std::string& item : threat.Fields[j].sValues) {
            if (item.empty()) continue;
            ++lDone_;
            Progress();
            const RemovalStep step = RemovalStepOf(kind, item, engines_->guard);
            if (step.op == RemovalStep::None) {
                ++outcome_.failedItems;
                Note(outcome_.failedThreats, threat.Name);
                continue;
            }
            if (step.op == RemovalStep::NotHandled) {
                ++outcome_.notHandledItems;
                Note(outcome_.notHandledThreats, threat.Name);
                continue;
            }
            if (step.op == RemovalStep::Refused) {
                host_.Log("Removal refused the protected or malformed location [" +
                          EscapeControlCharacters(item, kLoggedTextMax) + "] of " +
                          EscapeControlCharacters(threat.Name, kLoggedTextMax));
                ++outcome_.failedItems;
                Note(outcome_.failedThreats, threat.Name);
                continue;
            }
            if (progress_) progress_->SetContent(step.caption);
            if (step.pump) modMain::PumpMessages();
            if (step.op == RemovalStep::HostsLine) {
                if (!trap.step([&] { RemoveHostsLine(step.name); })) {
                    ++outcome_.failedItems;
                    Note(outcome_.failedThreats, threat.Name);
                }
                continue;
            }
            if (trap.guard(false, [&] { return Gone(step); })) continue;
            const win::HWND hWnd = host_.Window().Hwnd();
            // The engine takes the program a shortcut starts with it: the outcome names it.
            std::string program;
            const win::FileSystemObject fso;
            if (step.op == RemovalStep::File && win::EqualsNoCase(fso.GetExtensionName(step.path), "lnk"))
                trap.step([&] { program = engines_->guard.ShortcutProgram(step.path); });
            const Removal done = trap.guard(Removal::Failed, [&] {
                return engines_->thread.Get<Removal>([&] {
                    engine_client::Remover& remove = engines_->remove;
                    switch (step.op) {
                    case RemovalStep::File:
                        return FileOrFolderOutcome(remove.RemoveFile(hWnd, step.path, shred_), step.path);
                    case RemovalStep::Folder:
                        return FileOrFolderOutcome(remove.RemoveFolder(hWnd, step.path, shred_), step.path);
                    case RemovalStep::Key:
                        remove.RemoveRegKey(step.path);
                        return RegistryOutcome(step.path, nullptr);
                    default:
                        // A value already gone makes the engine raise: nothing is left all the same.
                        if (remove.RemoveRegKeyValue(step.path, step.name)) return Removal::Removed;
                        return RegistryOutcome(step.path, &step.name);
                    }
                });
            });
            Removal outcome = done;
            if (!program.empty()) {
                if (!modFileFolder::Program::IsThereExactly(program)) Note(outcome_.removedPrograms, program);
                // The shortcut went; the program it starts waits for the restart.
                else if (done == Removal::Failed && win::IsDeletePendingUntilReboot(program))
                    outcome = Removal::LeftForReboot;
            }
            if (outcome == Removal::LeftForReboot) {
                ++outcome_.rebootItems;
                Note(outcome_.rebootThreats, threat.Name);
            } else if (outcome == Removal::Failed) {
                // Refused, or failed without arranging anything for the next start.
                ++outcome_.failedItems;
                Note(outcome_.failedThreats, threat.Name);
            }
        }
    }
}

std::string ActionRun::EntryName(const std::string& sName, const std::string& sBase) {
    std::string name = sName.substr(0, 64);
    // No folder macro in a path the archive's folder is made from.
    std::replace(name.begin(), name.end(), '%', '_');
    // The name the backup engine gives the folder itself, so the test for an entry that exists
    // looks at the folder the archive will go to.
    name = name.find_first_not_of(". ") == std::string::npos ? "Threat" : SafePathComponent(name);
    win::FileSystemObject fso;
    std::string entry = name;
    for (int n = 2; fso.FolderExists(sBase + "\\" + entry) || fso.FileExists(sBase + "\\" + entry); ++n)
        entry = name + " (" + std::to_string(n) + ")";
    return entry;
}

bool ActionRun::QuarantineThreat(const DB_THREAT& threat) {
    ErrorTrap trap("QuarantineThreat");
    ProgramSettingsRecord& settings = host_.Settings().ProgramSettings();
    trap.step([&] {
        if (progress_) progress_->SetTitle(host_.Lang().GetLangMessage(LangText::QuarantiningThreat) + threat.Name);
    });
    std::string base = settings.QurantinePath.empty() ? modMain::AppPath() + "\\Quarantine" : settings.QurantinePath;
    while (base.size() > 3 && base.back() == '\\') base.pop_back();
    ActionThread& thread = engines_->thread;
    std::optional<engine_client::BackupArchive> backup;
    const bool written = trap.guard(false, [&] {
        thread.Run([&] {
            win::FileSystemObject fso;
            if (!fso.FolderExists(base)) {
                fso.CreateFolder(base);
                // The archives are nobody else's business, whatever the umask.
                win::RestrictFolderToOwner(base.c_str());
            }
            backup.emplace();
        });
        int added = 0;
        int refused = 0;
        for (size_t j = 0; j < threat.Fields.size(); ++j) {
            const std::string kind = GetFieldLocationKind(static_cast<int>(j));
            for (const std::string& item : threat.Fields[j].sValues) {
                const BackupStep step = BackupStepOf(kind, item);
                if (step.op == BackupStep::None) continue;
                if (step.op == BackupStep::FileFolder && OnlyATwinLeft(step.path)) continue;
                // What the removal will refuse stays out of the archive: the entry stands only
                // for what is taken away.
                if (RemovalStepOf(kind, item, engines_->guard).op == RemovalStep::Refused) {
                    ++refused;
                    continue;
                }
                if (progress_ && !step.caption.empty()) progress_->SetContent(step.caption);
                if (step.op == BackupStep::FileFolder) modMain::PumpMessages();
                thread.Run([&] {
                    if (step.op == BackupStep::FileFolder) backup->AddFile_Folder(step.path);
                    else if (step.op == BackupStep::Key) backup->AddRegKey(step.path);
                    else backup->AddRegKeyValue(step.path, step.name);
                });
                ++added;
            }
        }
        if (added == 0 && refused > 0) {
            host_.Log("Nothing of " + EscapeControlCharacters(threat.Name, kLoggedTextMax) +
                      " may be removed; no quarantine archive is written.");
            return false;
        }
        const std::string entry = EntryName(threat.Name, base);
        const std::string folder = base + "\\" + entry;
        const long result = thread.Get<long>([&] { return backup->Write(folder, entry); });
        if (result != 0)
            host_.Log("The quarantine archive of " + EscapeControlCharacters(threat.Name, kLoggedTextMax) +
                      " was not written (" + std::to_string(result) + "); the threat is left in place.");
        return result == 0;
    });
    if (backup) thread.Run([&] { backup.reset(); });
    if (written) Raise16(settings.NumberOfQuarantinedThreats);
    else Note(outcome_.backupFailedThreats, threat.Name);
    return written;
}

void ActionRun::ResumeThreads(const std::vector<DB_THREAT>& Infected) {
    if (!front_.bSuspendedThreads) return;
    ErrorTrap trap("ApplyActions");
    for (const DB_THREAT& threat : Infected) {
        for (size_t j = 0; j < threat.Fields.size(); ++j) {
            if (GetFieldLocationKind(static_cast<int>(j)) != "Memory") continue;
            for (const std::string& item : threat.Fields[j].sValues) {
                const std::string_view separator = ScanEngineFormat::kFoundItemSeparator;
                const size_t first = item.find(separator);
                const size_t second = first == std::string::npos ? first : item.find(separator, first + separator.size());
                if (second == std::string::npos) continue;
                std::string id = item.substr(second + separator.size());
                id = id.substr(0, id.find(separator));
                if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos) continue;
                trap.step([&] { host_.Thread_Resume(std::stol(id)); });
            }
        }
    }
}

std::string ActionRun::OutcomeMessage() const {
    std::string text;
    const auto line = [&](const std::string& l) { text += (text.empty() ? "" : "\r\n") + l; };
    if (outcome_.Clean()) line(host_.Lang().GetLangMessage(LangText::ActionsApplied));
    if (!outcome_.quarantinedThreats.empty())
        line(host_.Lang().GetLangMessage(ScanText::QuarantinedThreats) + " " + Joined(outcome_.quarantinedThreats));
    if (!outcome_.removedThreats.empty())
        line(host_.Lang().GetLangMessage(ScanText::RemovedThreats) + " " + Joined(outcome_.removedThreats));
    if (!outcome_.removedPrograms.empty())
        line(host_.Lang().GetLangMessage(ScanText::RemovedShortcutPrograms) + " " + Joined(outcome_.removedPrograms));
    if (!outcome_.ignoredThreats.empty())
        line(host_.Lang().GetLangMessage(ScanText::IgnoredThreats) + " " + Joined(outcome_.ignoredThreats));
    if (!outcome_.backupFailedThreats.empty())
        line(host_.Lang().GetLangMessage(ScanText::QuarantineFailed) + " " + Joined(outcome_.backupFailedThreats));
    if (outcome_.failedItems > 0)
        line(host_.Lang().GetLangMessage(ScanText::RemovalFailed) + " " + std::to_string(outcome_.failedItems) + " (" +
             Joined(outcome_.failedThreats) + ")");
    if (outcome_.rebootItems > 0)
        line(host_.Lang().GetLangMessage(ScanText::LeftForReboot) + " " + std::to_string(outcome_.rebootItems) + " (" +
             Joined(outcome_.rebootThreats) + ")");
    if (outcome_.notHandledItems > 0)
        line(host_.Lang().GetLangMessage(ScanText::NotHandled) + " " + std::to_string(outcome_.notHandledItems) + " (" +
             Joined(outcome_.notHandledThreats) + ")");
    return text;
}

}  // namespace vantrell::scan
