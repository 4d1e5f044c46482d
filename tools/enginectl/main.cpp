// enginectl: a developer's client of the Engine. It creates the engine's classes through COM from
// the machine's registered Engine.dll, as the program does, loads the definitions from the program
// folder and runs a scan or the memory check, printing every event and the results.
//
//   enginectl [--machine DIR] scan --mode quick|deep|custom [--memory] [--registry] [--cookies]
//             [--files] [--advanced] [--all-users] [--suspend] [--custom-folder PATH]...
//   enginectl [--machine DIR] checkmemory
//   enginectl [--machine DIR] objects
//   enginectl [--machine DIR] remove-file|remove-folder|remove-key|remove-value ... (RemoveCommands.cpp)
//   enginectl [--machine DIR] watch SHIELD...   (WatchCommand.cpp)
//
// checkmemory prints "true" when a running process bears the name of a known threat, else "false".
// objects creates the engine objects a scan uses and releases them, doing nothing else: what a scan
// costs beyond it is the scan's own (bench/scan/scan_fixed_cost.sh).
// scan prints "event NAME<TAB>args..." per event in the order raised, then per threat
// "threat ID<TAB>Threat_Name<TAB>Level<TAB>Recommended_Action" and its "item ID<TAB>SubItem" rows.
// Exit status: 0 nothing found, 1 something found, 2 error.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/Recordset.h"
#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComEvents.h"
#include "os/com/ComRegistration.h"
#include "os/machine/Machine.h"
#include "tools/enginectl/BackupCommands.h"
#include "tools/enginectl/PrintingSink.h"
#include "tools/enginectl/RemoveCommands.h"

namespace {

constexpr const char* kProgramFolder = "C:\\Program Files\\Vantrell\\";

int Usage() {
    std::cerr << "usage: enginectl [--machine DIR] scan --mode quick|deep|custom [--memory] [--registry]\n"
                 "                 [--cookies] [--files] [--advanced] [--all-users] [--suspend]\n"
                 "                 [--custom-folder PATH]...\n"
                 "       enginectl [--machine DIR] checkmemory\n"
                 "       enginectl [--machine DIR] objects\n"
                 "       enginectl [--machine DIR] watch SHIELD...\n"
              << RemoveUsage() << BackupUsage();
    return 2;
}

template <class I>
win::ComPtr<I> Create(const win::CLSID& clsid) {
    win::ComPtr<I> object;
    win::CheckHResult(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IidOf<I>(), object.Out()));
    return object;
}

void LoadDefinitions(win::ComPtr<engine::_LoadingEngine>& loader) {
    std::string folder = kProgramFolder;
    win::CheckHResult(loader->put_DataBasePath(&folder));
    win::VARIANT_BOOL ignored = 0;
    win::CheckHResult(loader->IntializeDB(&ignored));
}

// Prints the parent rows with their child rows; the number of parent rows.
long PrintResults(const ADODB::RecordsetPtr& rs) {
    long threats = 0;
    if (rs->IsBOF() && rs->IsEOF()) return 0;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        ++threats;
        std::cout << "threat " << rs->Fields("ID").Value().AsText() << '\t' << rs->Fields("Threat_Name").Value().AsText()
                  << '\t' << rs->Fields("Level").Value().AsText() << '\t'
                  << rs->Fields("Recommended_Action").Value().AsText() << '\n';
        const ADODB::RecordsetPtr items = rs->Fields("Threat").Value().AsRecordset();
        if (!items || (items->IsBOF() && items->IsEOF())) continue;
        for (items->MoveFirst(); !items->IsEOF(); items->MoveNext())
            std::cout << "item " << items->Fields("ItemID").Value().AsText() << '\t'
                      << items->Fields("SubItem").Value().AsText() << '\n';
    }
    return threats;
}

struct ScanOptions {
    std::string mode;
    bool memory = false, registry = false, cookies = false, files = false, advanced = false, allUsers = false,
         suspend = false;
    std::vector<std::string> customFolders;
};

std::optional<ScanOptions> ParseScan(const std::vector<std::string>& args) {
    ScanOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--mode" && i + 1 < args.size()) o.mode = args[++i];
        else if (a == "--custom-folder" && i + 1 < args.size()) o.customFolders.push_back(args[++i]);
        else if (a == "--memory") o.memory = true;
        else if (a == "--registry") o.registry = true;
        else if (a == "--cookies") o.cookies = true;
        else if (a == "--files") o.files = true;
        else if (a == "--advanced") o.advanced = true;
        else if (a == "--all-users") o.allUsers = true;
        else if (a == "--suspend") o.suspend = true;
        else return std::nullopt;
    }
    if (o.mode != "quick" && o.mode != "deep" && o.mode != "custom") return std::nullopt;
    return o;
}

void Put(win::HRESULT (engine::_ScanEngine::*put)(win::VARIANT_BOOL*), engine::_ScanEngine* scan, bool value) {
    win::VARIANT_BOOL v = value ? win::VARIANT_TRUE : win::VARIANT_FALSE;
    win::CheckHResult((scan->*put)(&v));
}

int RunScan(const ScanOptions& o) {
    auto loader = Create<engine::_LoadingEngine>(engine::kClsidLoadingEngine);
    LoadDefinitions(loader);
    auto scan = Create<engine::_ScanEngine>(engine::kClsidScanEngine);
    auto sink = win::MakeComObject<PrintingSink>(STDOUT_FILENO);
    win::DWORD cookie = 0;
    win::CheckHResult(win::AdviseSink(scan.Get(), engine::__ScanEngine::kIid, sink.Get(), &cookie));

    using S = engine::_ScanEngine;
    Put(&S::put_IsScanMemory, scan.Get(), o.memory);
    Put(&S::put_IsScanReg, scan.Get(), o.registry);
    Put(&S::put_IsScanCookies, scan.Get(), o.cookies);
    Put(&S::put_IsScanFilesFolders, scan.Get(), o.files);
    Put(&S::put_IsAdvanced, scan.Get(), o.advanced);
    Put(&S::put_IsScanAllusersAccounts, scan.Get(), o.allUsers);
    Put(&S::put_IsSuspendMemPro, scan.Get(), o.suspend);
    Put(&S::put_IsDeepMode, scan.Get(), o.mode == "deep");
    Put(&S::put_IsCustomScan, scan.Get(), o.mode == "custom");
    for (std::string folder : o.customFolders) win::CheckHResult(scan->AddCustomFolderPath(&folder));

    std::vector<vantrell::DB_THREAT> infected;
    ADODB::RecordsetPtr results;
    const win::HRESULT started = scan->StartScan(&infected, &results);
    sink->Flush();
    win::CheckHResult(started);
    win::UnadviseSink(scan.Get(), engine::__ScanEngine::kIid, cookie);
    if (!results) {
        std::cerr << "enginectl: the definitions in " << kProgramFolder << " are missing or damaged\n";
        return 2;
    }
    return PrintResults(results) > 0 ? 1 : 0;
}

int RunCheckMemory() {
    auto loader = Create<engine::_LoadingEngine>(engine::kClsidLoadingEngine);
    LoadDefinitions(loader);
    // Like the program's start-up check: a fresh engine without an event sink.
    auto scan = Create<engine::_ScanEngine>(engine::kClsidScanEngine);
    win::VARIANT_BOOL found = 0;
    win::CheckHResult(scan->CheckMemory(&found));
    std::cout << (found ? "true" : "false") << '\n';
    return found ? 1 : 0;
}

int RunObjects() {
    auto loader = Create<engine::_LoadingEngine>(engine::kClsidLoadingEngine);
    auto scan = Create<engine::_ScanEngine>(engine::kClsidScanEngine);
    return 0;
}

}  // namespace

// The watch verb (WatchCommand.cpp); -1 for bad arguments.
int RunWatch(const std::vector<std::string>& args);

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--machine") {
        win::UseMachine(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "watch") {
        int status = 2;
        try {
            win::CheckHResult(win::CoInitialize(nullptr));
            status = RunWatch(args);
        } catch (const win::RuntimeError& e) {
            std::cerr << "enginectl: error " << e.Number << ": " << e.Description << "\n";
        }
        win::CoUninitialize();
        return status < 0 ? Usage() : status;
    }
    std::optional<ScanOptions> scan;
    const bool remove = IsRemoveCommand(command);
    const bool backup = IsBackupCommand(command);
    if (command == "scan") {
        scan = ParseScan(args);
        if (!scan) return Usage();
    } else if (!remove && !backup && ((command != "checkmemory" && command != "objects") || !args.empty())) {
        return Usage();
    }
    int status = 2;
    try {
        win::CheckHResult(win::CoInitialize(nullptr));
        if (remove || backup) {
            const auto ran = remove ? RunRemoveCommand(command, args) : RunBackupCommand(command, args);
            status = ran ? *ran : Usage();
        } else {
            status = scan ? RunScan(*scan) : command == "objects" ? RunObjects() : RunCheckMemory();
        }
    } catch (const win::RuntimeError& e) {
        std::cerr << "enginectl: error " << e.Number << ": " << e.Description << "\n";
        status = 2;
    }
    win::CoUninitialize();
    return status;
}
