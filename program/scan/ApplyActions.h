#pragma once
// The application of the chosen actions: every threat that has locations gets the code the grid
// chose for its ID; Remove removes its findings, Quarantine writes its archive and removes the
// findings only when the archive was written, Always Ignore puts it on the ignore list. What the
// removal guard refuses is neither backed up nor removed. The outcome names what was done to
// each threat and what was not, and the programs that went with the shortcuts that start them.
//
// The engine's work runs on an ActionThread; the window's thread shows each step as it comes.
#include <string>
#include <utility>
#include <vector>

#include "common/DefinitionRecords.h"
#include "program/scan/ScanFront.h"

namespace vantrell::scan {

struct ApplyOutcome {
    int failedItems = 0;          // removals that failed or were refused
    int rebootItems = 0;          // files and folders whose delete waits for the next start
    int notHandledItems = 0;      // findings of a kind nothing undoes
    std::vector<std::string> failedThreats, rebootThreats, backupFailedThreats, notHandledThreats;
    // Threats whose action was done whole.
    std::vector<std::string> quarantinedThreats, removedThreats, ignoredThreats;
    // The programs that removed shortcuts started, removed with them.
    std::vector<std::string> removedPrograms;
    bool Clean() const {
        return failedItems == 0 && rebootItems == 0 && notHandledItems == 0 && backupFailedThreats.empty();
    }
};

class ActionRun {
public:
    ActionRun(ScanFront& front, shell::PageHost& host) : front_(front), host_(host) {}
    ~ActionRun();

    // `codes`: (grid ID, ACTION_CODE) of the shown rows.
    void ApplyActions(std::vector<DB_THREAT>& Infected, const std::vector<std::pair<long, std::string>>& codes);
    const ApplyOutcome& Outcome() const { return outcome_; }
    // The text of the final message.
    std::string OutcomeMessage() const;

    // The quarantine entry's folder name for a threat's name: one safe path component, unique in
    // `sBase` (a number appended when that entry exists).
    static std::string EntryName(const std::string& sName, const std::string& sBase);

private:
    struct Engines;
    void RemoveThreatFindings(const DB_THREAT& threat);
    // Every item went: no failure, nothing waiting for the restart, nothing left as it is.
    bool AllDone(const ApplyOutcome& before) const;
    bool QuarantineThreat(const DB_THREAT& threat);
    void ResumeThreads(const std::vector<DB_THREAT>& Infected);
    void Progress();
    void Note(std::vector<std::string>& list, const std::string& sName);

    ScanFront& front_;
    shell::PageHost& host_;
    std::unique_ptr<ProgressView> progress_;
    Engines* engines_ = nullptr;
    bool shred_ = false;
    long lTotal_ = 0;
    long lDone_ = 0;
    ApplyOutcome outcome_;
};

}  // namespace vantrell::scan
