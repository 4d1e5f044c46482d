#pragma once
// The Windows machine the product runs on: a folder holding drive C:, the machine database and
// the registry. One machine is current per process.
#include <filesystem>
#include <string>

namespace win {

enum class OsKind { Xp, Win2000, Nt4, Win98, Me };

struct MachineOptions {
    OsKind os = OsKind::Xp;
    std::string user = "User";
};

// "xp", "2000", "nt4", "98", "me"; false for anything else.
bool ParseOsKind(const std::string& text, OsKind& out);
const char* OsKindName(OsKind os);

class Machine {
public:
    // Reads the machine's settings; throws std::runtime_error when the folder holds no machine.
    explicit Machine(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path DriveC() const { return folder_ / "drive_c"; }
    std::filesystem::path SettingsFile() const { return folder_ / "machine.ini"; }
    std::filesystem::path DatabasePath() const { return folder_ / "machine.db"; }
    std::filesystem::path RegistryPath() const { return folder_ / "registry.db"; }
    // Unix sockets and other run-time files of the processes using the machine.
    std::filesystem::path RunFolder() const { return folder_ / "run"; }
    // The run folder, made when missing; its owner's alone (0700) even when an older version made
    // it open to others. False with `error` set when it cannot be made.
    bool MakeRunFolder(std::error_code& error) const;

    OsKind Os() const { return os_; }
    bool IsNt() const { return os_ == OsKind::Xp || os_ == OsKind::Win2000 || os_ == OsKind::Nt4; }
    bool Is9x() const { return !IsNt(); }
    const std::string& UserName() const { return user_; }
    // "WINDOWS" on XP and 9x, "WINNT" on 2000 and NT 4.
    std::string WindowsFolderName() const;

    static bool Exists(const std::filesystem::path& folder);

private:
    std::filesystem::path folder_;
    OsKind os_ = OsKind::Xp;
    std::string user_ = "User";
};

// Creates a store file of the machine readable and writable by its owner only, unless it exists;
// the database engine gives its journal files the same mode.
void CreatePrivateStoreFile(const std::filesystem::path& file);

// Creates a folder only its owner may enter (0700, whatever the umask) when it is missing; its
// parent must exist. False with `error` set when it cannot; a folder already there is left as it is.
bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error);

// The machine a program copied into a machine's drive_c runs on: that machine's folder, or empty
// when the running image lies outside every machine.
std::filesystem::path MachineOfCurrentImage();

// ${XDG_DATA_HOME:-~/.local/share}/vantrell/machine.
std::filesystem::path DefaultMachineFolder();
// $VANTRELL_MACHINE when set, else the default folder.
std::filesystem::path SelectedMachineFolder();

// The process's machine: the one last passed to UseMachine, else the selected folder's.
// Throws std::runtime_error when there is none.
const Machine& CurrentMachine();
void UseMachine(const std::filesystem::path& folder);
bool HasCurrentMachine();

}  // namespace win
