// The memory phase of a scan and the start-up memory check: running processes against the process
// definitions (name, version texts, size and checksum, name fragments).
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "common/ScanEngineFormatters.h"
#include "common/ErrorTrap.h"
#include "common/modFileFolderInfo.h"
#include "common/modMain.h"
#include "engine/platform/EngineModuleState.h"
#include "engine/platform/PacedYield.h"
#include "engine/platform/StepYielder.h"
#include "engine/platform/modMain.h"
#include "engine/platform/modProcess.h"
#include "engine/scan/MemoryMatcher.h"
#include "engine/scan/ScanEngine.h"
#include "engine/scan/ScannedFile.h"
#include "os/processes/KernelObject.h"
#include "os/processes/Processes.h"
#include "os/types/Text.h"
#include "os/processes/Threads.h"
#include "os/processes/ToolHelp.h"
#include "os/windows/Windows.h"

using modMain::GetLangMessage;
using vantrell::PROCESS_INFO;

namespace {

constexpr const char* kSystemPath = "SYSTEM";
using ScanEngineFormat::kPartMarker;

std::string RecordText(long iRecord) { return "Error while scanning Record#:" + std::to_string(iRecord); }

// The list the way each Windows family gives it; a list that cannot be taken stays empty.
// `between` runs between two processes read from the snapshot and between two whose paths are read.
void BuildProcessList(std::vector<PROCESS_INFO>& Processes, const std::function<void()>& between) {
    if (modMain::GetOSPlatform() == 0)
        modProcess::BuildProcessList9x(Processes);
    else
        modProcess::BuildProcessListNT(Processes, between);
}

// The memory tables of the loaded definitions, made once for them; `step` runs between parts of the build.
std::shared_ptr<const MemoryMatcher> MatcherOf(const vantrell::Definitions& definitions,
                                               const std::function<void()>& step = {}) {
    return definitions.IndexOf<MemoryMatcher>(
        [&](const vantrell::Definitions& d) { return MemoryMatcher(d, step); });
}

// Whether the process still runs the image the snapshot listed, with that thread among its own:
// an id reused since the snapshot must not be stopped in its place.
bool StillTheListedProcess(const PROCESS_INFO& process, win::LONG lThreadID) {
    const auto pid = static_cast<win::DWORD>(process.lProcessID);
    const win::HANDLE opened =
        win::OpenProcess(win::PROCESS_QUERY_INFORMATION | win::PROCESS_VM_READ, win::FALSE, pid);
    if (opened == nullptr) return false;
    char image[win::MAX_PATH] = {};
    const win::DWORD length = win::GetModuleFileNameEx(opened, nullptr, image, sizeof(image));
    win::CloseHandle(opened);
    if (length == 0 || !win::EqualsNoCase(std::string(image, length), process.sPath)) return false;

    const win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPTHREAD, 0);
    if (snapshot == win::INVALID_HANDLE_VALUE) return false;
    win::THREADENTRY32 thread;
    thread.dwSize = sizeof(thread);
    bool listed = false;
    for (win::BOOL more = win::Thread32First(snapshot, &thread); more && !listed;
         more = win::Thread32Next(snapshot, &thread))
        listed = thread.th32OwnerProcessID == pid && thread.th32ThreadID == static_cast<win::DWORD>(lThreadID);
    win::CloseHandle(snapshot);
    return listed;
}

}  // namespace

long ScanEngine::ScanMemory(Threats& Infected) {
    EventFlush flushOnReturn{*this};
    RaiseStartScanningMemory();
    NormalLogObject().LoggString(GetLangMessage("88", "Start Scanning Memory."));

    long count = 0;
    long iRecord = 0;
    vantrell::ErrorTrap trap("ScanMemory");
    auto step = [&](auto&& statement) {
        trap.SetExtra(RecordText(iRecord));
        return trap.step(statement);
    };
    auto yield = [&] { step([] { win::DoEvents(); }); };

    // Reading every process of the system takes a while: the window's loop runs between two, and
    // before the first, after the log line written to disk.
    step([] { vantrell::PacedStepYield(); });
    Processes.clear();
    step([&] { BuildProcessList(Processes, yield); });
    if (!Processes.empty()) {
        step([&] { modProcess::FillProcessModules(Processes, yield); });
        // Thousands of threads, read a process at a time: the loop runs between them once its time has come.
        vantrell::StepYielder stepYield;
        step([&] { modProcess::FillProcessThreads(Processes, [&] { step([&] { stepYield(); }); }); });
    }
    for (PROCESS_INFO& process : Processes) {
        if (process.sPath != kSystemPath) step([&] { modFileFolder::GetFileInformation(process.sPath, process.FileInfo); });
        yield();
    }

    // Built over every definition, it is built in steps with the loop running between them; the
    // definitions reloaded meanwhile, it is built again over the ones now loaded.
    std::shared_ptr<const MemoryMatcher> matcherOfLoad;
    while (!matcherOfLoad) {
        try {
            matcherOfLoad = MatcherOf(ModuleState().DBThreats, [&] { step([] { vantrell::PacedStepYield(); }); });
        } catch (const vantrell::Definitions::Changed&) {
        }
    }
    const MemoryMatcher& matcher = *matcherOfLoad;
    // Each is written to the error log and to disk: the loop runs between them once its time has come.
    for (const MemoryValueError& bad : matcher.BadValues()) {
        iRecord = bad.iRecord;
        step([&] { throw bad.error; });
        step([] { vantrell::PacedStepYield(); });
    }

    // A process is stopped at most once per scan; later findings name the thread stopped first.
    std::unordered_map<win::LONG, std::string> suspended;
    auto suspendOnce = [&](const PROCESS_INFO& process) {
        const auto known = suspended.find(process.lProcessID);
        if (known != suspended.end()) return known->second;
        std::string sThread;
        if (static_cast<win::DWORD>(process.lProcessID) != win::GetCurrentProcessId()) {
            for (win::LONG lThreadID : process.ThreadIDs) {
                if (!StillTheListedProcess(process, lThreadID)) continue;
                if (modProcess::Suspend_Thread(lThreadID) != -1) {
                    sThread = std::to_string(lThreadID);
                    break;
                }
            }
        }
        return suspended[process.lProcessID] = sThread;
    };

    // Records one match; false when a stop asked for during its yields ends the phase here.
    auto record = [&](const PROCESS_INFO& process, const MemoryMatch& match) {
        iRecord = match.iRecord;
        yield();
        std::string sItem = process.sPath;
        if (match.iField != vantrell::FIELD_PROCESS_FRAGMENT) {
            sItem += kPartMarker;
            if (IsSuspendMemPro) step([&] { sItem += suspendOnce(process); });
        }
        long iThreat = 0;
        std::int16_t iItem = 0;
        step([&] { AddItem2InfectedList(match.iRecord, match.iField, match.iIndex, Infected, iThreat, iItem, sItem); });
        step([&] { RaiseSpyProcessFound(iThreat, static_cast<std::int16_t>(match.iField), iItem); });
        ++count;
        yield();
        // The stop is seen before the next value; after the very last one the process is still reported.
        return !(StopRequested() && match != matcher.LastSlot());
    };

    for (PROCESS_INFO& process : Processes) {
        // Also before a process whose path cannot be read, which no value is tested against: here
        // every process outside the machine is one, and a stopped scan would report them all.
        if (matcher.LastSlot() && StopRequested()) return count;
        if (process.sPath != kSystemPath) {
            std::vector<MemoryMatch> matches;
            step([&] { matches = matcher.MatchNames(process); });
            for (const MemoryMatch& m : matches)
                if (!record(process, m)) return count;

            matches.clear();
            step([&] {
                std::optional<std::int64_t> size;
                auto fileSize = [&]() -> std::optional<std::int64_t> {
                    iRecord = matcher.FirstChecksumRecord();
                    step([&] { size = ScannedFile::LengthOf(process.sPath, "ScanMemory"); });
                    return size;
                };
                auto checksum = [&] { return modFileFolder::GetFileXorChecksum(process.sPath); };
                matches = matcher.MatchVersionAndFile(process, fileSize, checksum);
            });
            for (const MemoryMatch& m : matches)
                if (!record(process, m)) return count;

            matches.clear();
            step([&] { matches = matcher.MatchFragments(process.sName); });
            for (const MemoryMatch& m : matches)
                if (!record(process, m)) return count;
        }

        yield();
        if (IsDeepCustomScanMemory) {
            for (int i = 0; i < 17; ++i) {
                step([&] { RaiseCurrentScannedProcess(process.sPath); });
                yield();
            }
        } else {
            step([&] { RaiseCurrentScannedProcess(process.sName); });
            for (int i = 0; i < 3; ++i) yield();
        }
    }
    return count;
}

bool ScanEngine::CheckMemory() {
    RaiseStartScanningMemory();
    NormalLogObject().LoggString(GetLangMessage("89", "Start Checking Memory."));

    vantrell::ErrorTrap trap("CheckMemory");
    trap.SetExtra(RecordText(0));
    Processes.clear();
    // Reading a process's image path is the dear part of the list: only a listed name needs it.
    const bool windows9x = modMain::GetOSPlatform() == 0;
    trap.step([&] {
        if (windows9x)
            modProcess::BuildProcessList9x(Processes);
        else
            modProcess::BuildProcessNamesNT(Processes);
    });
    std::shared_ptr<const MemoryMatcher> matcher;
    trap.step([&] { matcher = MatcherOf(ModuleState().DBThreats); });
    if (matcher) {
        for (PROCESS_INFO& process : Processes) {
            if (process.lProcessID == -1 || !matcher->IsNameListed(process.sName)) continue;
            if (!windows9x) process.sPath = modProcess::GetProcessImagePath(process.lProcessID);
            if (process.sPath != kSystemPath) return true;
        }
    }
    trap.step([] { NormalLogObject().LoggString(GetLangMessage("90", "End of Checking Memory.")); });
    return false;
}

bool ScanEngine::IsSpyMemProcess(const std::string& pName, long, std::optional<long>) {
    if (pName.empty()) return false;
    vantrell::ErrorTrap trap("IsSpyMemProcess");
    return trap.guard(false, [&] {
        const auto& definitions = ModuleState().DBThreats;
        for (size_t r = 0; r < definitions.size(); ++r) {
            const auto values = definitions.Values(r, vantrell::FIELD_PROCESS_NAME);
            for (size_t i = 0; i < values.size(); ++i)
                if (win::EqualsNoCase(pName, values[i])) return true;
        }
        return false;
    });
}
