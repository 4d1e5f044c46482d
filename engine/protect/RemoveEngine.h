#pragma once
// The removal engine: deletes what a scan found. Single files (ending the file's running process,
// unregistering modules and dropping their shared-use counts, following shortcuts to the programs
// they start), whole
// folders, registry keys with everything below them and single registry values; on request a
// file is overwritten before it goes. A file that cannot be deleted at once is left for the next
// restart and the call answers False.
//
// The running processes are read once, when the object is made, and never again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/ProcessInfo.h"
#include "os/types/WinTypes.h"

class RemovalGuard;
struct stat;

class RemoveEngine {
public:
    // One shredding block, written as often as the file holds it whole.
    static constexpr std::int64_t kShredBlock = 1000000;
    static constexpr int kShredPasses = 5;
    static constexpr unsigned char kShredByte = 0xB0;

    // Takes the process snapshot (with modules and thread ids).
    RemoveEngine();
    ~RemoveEngine();
    RemoveEngine(const RemoveEngine&) = delete;
    RemoveEngine& operator=(const RemoveEngine&) = delete;

    // The file is the one `sPath` names when the call begins (a short name resolved once, to its
    // long name): True when that file no longer exists at the end; False when it is still there
    // and has been left for deletion at restart, or was refused. Refused by the removal guard
    // (logged, answer False, nothing done, nothing left for the restart).
    bool RemoveFile(win::LONG hWnd, const std::string& sPath, bool bShred = false);
    // Appends "\" to the caller's `sPath` when missing; the folder is the one it names when the
    // call begins. True when every file and folder inside went. What the removal guard refuses is
    // logged and answers False; a linked folder goes as a link.
    bool RemoveFolder(win::LONG hWnd, std::string& sPath, bool bShred = false);
    // Always False; a key still there afterwards is logged. What the removal guard refuses is
    // logged and left.
    bool RemoveRegKey(const std::string& sFullKeyPath);
    // Always False. Raises the registry object's error 26001 (logged first) when the key cannot
    // be opened or the value deleted, or the removal guard refuses the key.
    bool RemoveRegKeyValue(const std::string& sFullKeyPath, const std::string& sValueName);
    // One line to the session log.
    void SaveLogString(const std::string& s);
    // Overwrites the file `Tims` times with kShredByte, then deletes it. Always False; a failure
    // ends it (logged) and leaves the file where it is.
    bool ShredFile(const std::string& Path, int Tims);

    const std::vector<vantrell::PROCESS_INFO>& Processes() const { return Processes_; }

private:
    // `named`, when given, is the file `sPath` named when it was found: a process runs it only when
    // its image is that very file.
    win::LONG FindProcessIdByPath(const std::string& sPath, const struct stat* named = nullptr);
    // Ends the snapshot's process `lProcessID` when it still runs `sPath`, and waits a while for
    // it to go, so that its image can be deleted next.
    void EndProcessOf(win::LONG lProcessID, const std::string& sPath, const struct stat* named = nullptr);

    std::vector<vantrell::PROCESS_INFO> Processes_;
    std::unique_ptr<RemovalGuard> guard_;
};

// Lets DelValueIfExistInKeyValues delete values through a RemoveEngine of its own. The Engine
// server installs it at start; calling it again changes nothing.
void InstallRegValueRemover();
