/*
 * Creates a new machine folder. It refuses a folder that already holds a machine, writes
 * machine.ini with the OS kind and user name, and only then builds a Machine on the folder. From
 * that machine's folder layout and the shell's special folders it creates the drive C: tree,
 * writes the hosts file and seeds the registry. HostOf maps each "C:\..." path onto the host
 * drive_c folder, and MakePrivate restricts everything to the owner as the last step.
 */
#include "os/machine/MachineSetup.h"

#include <fstream>
#include <stdexcept>

#include "os/shell/CsidlFolders.h"
#include "os/types/Text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// "C:\A\B" -> drive_c/A/B.
fs::path HostOf(const Machine& machine, const std::string& windowsPath) {
    // Skips the first three characters ("C:\"), so the text needs at least three of them or substr
    // throws std::out_of_range; the drive letter itself is not read. Doubled backslashes give
    // empty parts, which are dropped.
    fs::path host = machine.DriveC();
    for (const auto& part : Split(std::string_view(windowsPath).substr(3), '\\'))
        if (!part.empty()) host /= part;
    return host;
}

// The machine holds the user's registry, logs and quarantined files: its owner's alone.
void MakePrivate(const fs::path& folder) {
    constexpr auto kFolder = fs::perms::owner_all;
    constexpr auto kFile = fs::perms::owner_read | fs::perms::owner_write;
    // The recursive iterator never visits its own root, so the machine folder is set first.
    fs::permissions(folder, kFolder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // fs::permissions follows symlinks by default, so a link's target, possibly outside the
        // machine, would be changed.
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) fs::permissions(entry.path(), kFolder);
        else if (entry.is_regular_file()) fs::permissions(entry.path(), kFile);
    }
}

// Binary mode keeps "\r\n" as written; checking the stream after the write also catches a failed
// open.
void WriteNewFile(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void InitMachine(const fs::path& folder, const MachineOptions& options) {
    // Checked before anything is created, so an existing machine is left untouched.
    if (Machine::Exists(folder)) throw std::runtime_error("a machine already exists in " + folder.string());
    fs::create_directories(folder / "drive_c");
    fs::permissions(folder, fs::perms::owner_all);
    {
        // The block closes and flushes the settings file before a Machine is built on the folder.
        std::ofstream out(folder / "machine.ini");
        out << "os=" << OsKindName(options.os) << "\n" << "user=" << options.user << "\n";
        if (!out) throw std::runtime_error("cannot write the machine settings in " + folder.string());
    }
    const Machine machine(folder);
    const FolderLayout layout = LayoutOf(machine);
    // The tree is the layout's: the special folders the shell reports all exist from the start.
    std::vector<std::string> folders = {layout.system, layout.windows + "\\Downloaded Program Files",
                                        layout.commonFiles, layout.temp};
    if (machine.IsNt()) {
        folders.push_back(layout.windows + "\\Temp");
        folders.push_back(layout.system + "\\drivers\\etc");
    }
    size_t count = 0;
    // KnownCsidls returns the array and sets `count` through its argument; folders with an empty
    // path are skipped.
    const int* csidls = KnownCsidls(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string path = SpecialFolderPath(machine, csidls[i]);
        if (!path.empty()) folders.push_back(path);
    }
    if (machine.IsNt()) {
        // The all-users profile has the user folders too.
        for (const char* sub : {"Favorites", "Application Data", "Documents"})
            folders.push_back(layout.allUsers + "\\" + sub);
    }
    // create_directories accepts folders that already exist, so overlaps between the layout list
    // and the special folders do no harm.
    for (const auto& path : folders) fs::create_directories(HostOf(machine, path));
    WriteNewFile(HostOf(machine, layout.hostsFile), "127.0.0.1       localhost\r\n");
    SeedRegistryDefaults(machine);
    // Runs last so the permissions also cover the hosts file and whatever the registry seeding
    // wrote.
    MakePrivate(folder);
}

}  // namespace win
