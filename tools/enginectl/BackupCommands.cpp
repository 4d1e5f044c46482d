// enginectl backup --folder F --name N [--file PATH]... [--key KEY]... [--value KEY NAME]... |
// restore --folder F --name N: creates a BackupEngine through COM, as the program does, makes the
// calls of one run in the program's order and prints "CALL<TAB>result" for each ("OK" for a call
// without a result), then "Outcome<TAB>n". Exit status: 0 outcome 0, 1 another outcome, 2 error.
#include "tools/enginectl/BackupCommands.h"

#include <functional>
#include <iostream>
#include <map>

#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"

namespace {

using BackupEngine = win::ComPtr<engine::_BackupEngine>;

// One thing to add to a backup, kept in command-line order. kFile and kKey use only path, while
// kValue carries the key in path and the value's name in name.
struct Item {
    enum Kind { kFile, kKey, kValue } kind;
    std::string path, name;
};

// Its strings stay non-const because the engine's calls take pointers to them.
struct Run {
    std::string folder, name;
    std::vector<Item> items;
};

// Every option's arguments present, folder and name given once; only backup takes items.
std::optional<Run> Parse(const std::vector<std::string>& args, bool items) {
    Run run;
    bool folder = false, name = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // --value takes two arguments and every other option one. For {"--name", "n", "--value",
        // "K"}, the check at i = 2 is 2 + 2 >= 4, so a missing argument is refused before anything
        // past the end is read.
        const std::size_t needs = option == "--value" ? 2 : 1;
        if (i + needs >= args.size()) return std::nullopt;
        // A second --folder or --name falls through to the last branch and refuses the whole
        // command line, as does any item option for restore.
        if (option == "--folder" && !folder) {
            run.folder = args[++i];
            folder = true;
        } else if (option == "--name" && !name) {
            run.name = args[++i];
            name = true;
        } else if (items && option == "--file") {
            run.items.push_back({Item::kFile, args[++i], ""});
        } else if (items && option == "--key") {
            run.items.push_back({Item::kKey, args[++i], ""});
        } else if (items && option == "--value") {
            run.items.push_back({Item::kValue, args[i + 1], args[i + 2]});
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    if (!folder || !name) return std::nullopt;
    return run;
}

// The HRESULT is checked before the line is printed, so an "OK" line only follows a call that
// passed CheckHResult.
void Call(const char* what, win::HRESULT hr) {
    win::CheckHResult(hr);
    std::cout << what << "\tOK\n";
}

// Called after the last engine call of either run, so the outcome covers the whole run.
int Finish(BackupEngine& e) {
    win::LONG outcome = 0;
    win::CheckHResult(e->get_Outcome(&outcome));
    std::cout << "Outcome\t" << outcome << '\n';
    return outcome == 0 ? 0 : 1;
}

int Backup(BackupEngine& e, Run& run) {
    // InitBackup comes first and the items follow in order. The output folder and name are set
    // only after them, and StartBackUp comes last.
    Call("InitBackup", e->InitBackup());
    for (Item& item : run.items) {
        switch (item.kind) {
            case Item::kFile: Call("AddFile_Folder", e->AddFile_Folder(&item.path)); break;
            case Item::kKey: Call("AddRegKey", e->AddRegKey(&item.path)); break;
            case Item::kValue: Call("AddRegKeyValue", e->AddRegKeyValue(&item.path, &item.name)); break;
        }
    }
    Call("OutputFolder", e->put_OutputFolder(&run.folder));
    Call("OutputName", e->put_OutputName(&run.name));
    Call("StartBackUp", e->StartBackUp());
    return Finish(e);
}

int Restore(BackupEngine& e, Run& run) {
    Call("InitRestore", e->InitRestore());
    Call("OutputFolder", e->put_OutputFolder(&run.folder));
    Call("OutputName", e->put_OutputName(&run.name));
    // Starts at -1, so a call that succeeds without setting it prints -1. The HRESULT is checked
    // before the number is printed.
    win::LONG result = -1;
    win::CheckHResult(e->UnBackUp(&result));
    std::cout << "UnBackUp\t" << result << '\n';
    return Finish(e);
}

}  // namespace

bool IsBackupCommand(const std::string& command) { return command == "backup" || command == "restore"; }

const char* BackupUsage() {
    return "       enginectl [--machine DIR] backup --folder F --name N [--file PATH]... [--key KEY]...\n"
           "                 [--value KEY NAME]...\n"
           "       enginectl [--machine DIR] restore --folder F --name N\n";
}

std::optional<int> RunBackupCommand(const std::string& command, const std::vector<std::string>& args) {
    // Returns nothing for any other verb or for arguments Parse refuses. The engine is created
    // only once the arguments pass.
    if (!IsBackupCommand(command)) return std::nullopt;
    const bool backup = command == "backup";
    auto run = Parse(args, backup);
    if (!run) return std::nullopt;
    BackupEngine engine;
    win::CheckHResult(win::CoCreateInstance(engine::kClsidBackupEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            engine::_BackupEngine::kIid, engine.Out()));
    return backup ? Backup(engine, *run) : Restore(engine, *run);
}
