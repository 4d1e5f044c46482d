#pragma once
// What may be removed: one rule for the removal engine and for the program, which asks it before
// it backs anything up, so that nothing refused is ever quarantined.
//
// Files and folders: a plain full path (no relative part, no name Windows forbids, no link on the
// way), never the product's own folder, a system folder of the folder table or a folder holding
// one, and never a program file or module whose company is Microsoft.
// Files also never one of the system's own files in the Windows or system folder (a table).
// Registry keys: never a root under any of its names (HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, HKEY_CURRENT_USER is HKEY_USERS\<user>, each profile of
// HKEY_USERS and its Software\Classes), never one of the system's own first-level keys below
// them, and never the product's own class registration. Removed whole, a key is also never one
// of the system's own deeper keys (a table: the control sets, Software\Microsoft down to the
// start-up and browser keys, the class keys of registered file types, the same in every profile)
// nor a key above one. Any other key may go: a threat's ProgID, its own subkey of Run or
// Services. A value may go from any key but a root, a first-level one or the product's own.
#include <optional>
#include <string>
#include <vector>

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
    // too): a file of the executable kinds (EXE, COM, DLL, OCX) that may be removed. Empty for a
    // document, a folder, another shortcut, a missing or refused target, or no shortcut at all.
    std::string ShortcutProgram(const std::string& sShortcut);
    // Why the key must not be removed with its tree; nothing when it may.
    std::optional<std::string> KeyRefusal(const std::string& sFullKeyPath) const;
    // Why a value of the key must not be removed; nothing when it may.
    std::optional<std::string> ValueRefusal(const std::string& sFullKeyPath) const;

    // "hkey_local_machine\software\classes\clsid": the key with its root's aliases resolved, lower
    // case, one separator; empty for an unknown root.
    static std::string CanonicalKey(const std::string& sFullKeyPath);

private:
    struct SystemPlaces {
        std::vector<std::string> folders;  // every folder of the folder table, long and short
        std::vector<std::string> windows;  // the Windows folder, long and short
        std::vector<std::string> system;   // the system folder, long and short
    };
    std::optional<std::string> PathRefusal(const std::string& sPath);
    const SystemPlaces& SystemFolders();
    // The class keys the registered file types name ("txtfile" for ".txt"), lower case.
    const std::vector<std::string>& FileTypeClasses() const;

    std::string productFolder_;
    std::vector<std::string> ownKeys_;
    std::optional<SystemPlaces> systemFolders_;
    mutable std::optional<std::vector<std::string>> fileTypeClasses_;
};
