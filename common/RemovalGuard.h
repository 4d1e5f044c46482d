#pragma once
// What may be removed: one rule for the removal engine and for the program, which asks it before
// it backs anything up, so that nothing refused is ever quarantined.
//
// Files and folders: a plain full path (no relative part, no name Windows forbids, no link on the
// way), never the product's own folder, a system folder of the folder table or a folder holding
// one, and never a program file or module whose company is Microsoft. A path is compared in
// its long form too (each short name as the name it stands for); a short name that names no
// file is refused, as it could name any file made later.
// Files also never one of the system's own files in the Windows or system folder (a table).
// Registry keys: never a root under any of its names (HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, HKEY_CURRENT_USER is HKEY_USERS\<user>, each profile of
// HKEY_USERS and its Software\Classes), never one of the system's own first-level keys below
// them, and never the product's own class registration. Removed whole, a key is also never one
// of the system's own deeper keys (a table: the control sets, Software\Microsoft down to the
// start-up and browser keys; and every key a fresh machine's registry holds, the class keys of
// the system's file types with the verb that starts them, each under every name: in every
// control set, every profile, every classes root) nor a key above one. Any other key may go: a
// threat's ProgID or file type, its own subkey of Run or
// Services. A value may go from any key but a root, a first-level one or the product's own.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win {
class Machine;
struct RebootOperationResult;
}  // namespace win

class RemovalGuard {
public:
    // `sProductFolder`: the product's folder (Windows path). `ownKeys`: the product's class
    // registration, full key paths under any root name.
    RemovalGuard(std::string sProductFolder, std::vector<std::string> ownKeys);

    // Why the file must not be removed; nothing when it may.
    std::optional<std::string> FileRefusal(const std::string& sPath);
    // Why the folder must not be removed with what it holds; nothing when it may.
    std::optional<std::string> FolderRefusal(const std::string& sPath);
    // The program a shortcut starts, which goes with the shortcut (into its quarantine archive
    // too): a file of the executable kinds (EXE, COM, DLL, OCX) that may be removed, by its long
    // name. Empty for a document, a folder, another shortcut, a missing or refused target, or no
    // shortcut at all.
    std::string ShortcutProgram(const std::string& sShortcut);
    // Why the key must not be removed with its tree; nothing when it may.
    std::optional<std::string> KeyRefusal(const std::string& sFullKeyPath) const;
    // Why a value of the key must not be removed; nothing when it may.
    std::optional<std::string> ValueRefusal(const std::string& sFullKeyPath) const;

    // "hkey_local_machine\software\classes\clsid": the key with its root's aliases resolved, lower
    // case, one separator; empty for an unknown root.
    static std::string CanonicalKey(const std::string& sFullKeyPath);

    // Where a key lies: each of these is one part of the registry under several names.
    enum class Scope { Classes, ControlSet, Profile, Other };

private:
    struct SystemPlaces {
        std::vector<std::string> folders;  // every folder of the folder table, long and short
        std::vector<std::string> windows;  // the Windows folder, long and short
        std::vector<std::string> system;   // the system folder, long and short
    };
    std::optional<std::string> PathRefusal(const std::string& sPath);
    const SystemPlaces& SystemFolders();
    // The class keys the system's file types name now ("txtfile" for ".txt"), lower case.
    const std::vector<std::string>& FileTypeClasses() const;
    // Every key a fresh machine's registry holds, below the root of its scope, lower case.
    const std::vector<std::pair<Scope, std::string>>& FreshKeys() const;
    // ".exe": an extension key of one of the system's file types (lower case).
    bool IsSystemExtension(const std::string& name) const;
    // "exefile": a class key of the system's (lower case).
    bool IsSystemClass(const std::string& name) const;

    std::string productFolder_;
    std::vector<std::string> ownKeys_;
    std::optional<SystemPlaces> systemFolders_;
    mutable std::optional<std::vector<std::string>> fileTypeClasses_;
    mutable std::optional<std::vector<std::pair<Scope, std::string>>> freshKeys_;
};

// The operations pending until a restart carried out as a restart does, each delete judged first
// as a removal is, by what it would delete then: what the guard of the product installed in
// `sProductFolder` refuses stays where it is.
std::vector<win::RebootOperationResult> ApplyGuardedRebootOperations(const win::Machine& machine,
                                                                     const std::string& sProductFolder);
