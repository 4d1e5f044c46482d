// enginectl remove-file PATH [--shred] | remove-folder PATH [--shred] | remove-key KEY |
// remove-value KEY NAME: creates a RemoveEngine through COM, as the program does, makes the one
// call and prints "NAME<TAB>True|False" (remove-folder also prints the path as the call left it).
// The engine's key removal always answers False: remove-key prints whether the key is gone.
// Exit status: 0 True, 1 False, 2 error (the call failed, e.g. error 26001 for a value).
#include "tools/enginectl/RemoveCommands.h"

#include <functional>
#include <iostream>
#include <map>

#include "common/modReg.h"
#include "engine/EngineInterfaces.h"
#include "os/com/ComApartment.h"
#include "os/com/ComError.h"
#include "os/com/ComRegistration.h"
#include "os/types/WinError.h"

namespace {

using RemoveEngine = win::ComPtr<engine::_RemoveEngine>;

struct Verb {
    std::size_t minArgs, maxArgs;
    bool shred;  // takes --shred as its last argument
    std::function<win::VARIANT_BOOL(RemoveEngine&, std::vector<std::string>&, win::VARIANT_BOOL*)> call;
};

const std::map<std::string, Verb>& Verbs() {
    static const std::map<std::string, Verb> verbs = {
        {"remove-file",
         {1, 1, true,
          [](RemoveEngine& e, std::vector<std::string>& a, win::VARIANT_BOOL* shred) {
              win::LONG hWnd = 0;
              win::VARIANT_BOOL result = 0;
              win::CheckHResult(e->RemoveFile(&hWnd, &a[0], shred, &result));
              return result;
          }}},
        {"remove-folder",
         {1, 1, true,
          [](RemoveEngine& e, std::vector<std::string>& a, win::VARIANT_BOOL* shred) {
              win::LONG hWnd = 0;
              win::VARIANT_BOOL result = 0;
              win::CheckHResult(e->RemoveFolder(&hWnd, &a[0], shred, &result));
              std::cout << "path\t" << a[0] << '\n';
              return result;
          }}},
        {"remove-key",
         {1, 1, false,
          [](RemoveEngine& e, std::vector<std::string>& a, win::VARIANT_BOOL*) {
              win::VARIANT_BOOL result = 0;
              win::CheckHResult(e->RemoveRegKey(&a[0], &result));
              const bool gone = modReg::IsRegKey_ValueExist(a[0]) == static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND);
              return gone ? win::VARIANT_TRUE : win::VARIANT_FALSE;
          }}},
        {"remove-value",
         {2, 2, false,
          [](RemoveEngine& e, std::vector<std::string>& a, win::VARIANT_BOOL*) {
              win::VARIANT_BOOL result = 0;
              win::CheckHResult(e->RemoveRegKeyValue(&a[0], &a[1], &result));
              return result;
          }}},
    };
    return verbs;
}

}  // namespace

bool IsRemoveCommand(const std::string& command) { return Verbs().count(command) != 0; }

const char* RemoveUsage() {
    return "       enginectl [--machine DIR] remove-file PATH [--shred]\n"
           "       enginectl [--machine DIR] remove-folder PATH [--shred]\n"
           "       enginectl [--machine DIR] remove-key KEY\n"
           "       enginectl [--machine DIR] remove-value KEY NAME\n";
}

std::optional<int> RunRemoveCommand(const std::string& command, const std::vector<std::string>& given) {
    const auto found = Verbs().find(command);
    if (found == Verbs().end()) return std::nullopt;
    const Verb& verb = found->second;
    std::vector<std::string> args = given;
    win::VARIANT_BOOL shred = win::VARIANT_FALSE;
    if (verb.shred && !args.empty() && args.back() == "--shred") {
        shred = win::VARIANT_TRUE;
        args.pop_back();
    }
    if (args.size() < verb.minArgs || args.size() > verb.maxArgs) return std::nullopt;
    RemoveEngine remover;
    win::CheckHResult(win::CoCreateInstance(engine::kClsidRemoveEngine, nullptr, win::CLSCTX_INPROC_SERVER,
                                            engine::_RemoveEngine::kIid, remover.Out()));
    const win::VARIANT_BOOL result = verb.call(remover, args, &shred);
    std::cout << command << '\t' << (result ? "True" : "False") << '\n';
    return result ? 0 : 1;
}
