/*
 * Creates a new machine in `folder` and refuses a folder that already holds one. It writes
 * machine.ini with the OS kind and user name, then builds a Machine on the folder and makes its
 * drive C tree: Windows folders, a hosts file, and the same profile folders for the user and for
 * "All Users". Registry defaults are seeded last.
 */
#include "os/MachineSetup.h"

#include <fstream>
#include <stdexcept>

namespace win {

namespace fs = std::filesystem;

void InitMachine(const fs::path& folder, const MachineOptions& options) {
    if (Machine::Exists(folder)) throw std::runtime_error("a machine already exists in " + folder.string());
    // create_directories throws a filesystem_error if it fails, so a folder that cannot be made
    // stops setup before any file is written.
    fs::create_directories(folder / "drive_c");
    {
        std::ofstream out(folder / "machine.ini");
        out << "os=" << OsKindName(options.os) << "\n" << "user=" << options.user << "\n";
        // Checking the stream after both writes catches a failed open as well as a failed write.
        // The scope closes the file before the Machine is built on the folder.
        if (!out) throw std::runtime_error("cannot write the machine settings in " + folder.string());
    }
    const Machine machine(folder);
    const fs::path c = machine.DriveC();
    const fs::path windows = c / machine.WindowsFolderName();
    // Each listed folder is made with every missing parent, so one entry such as
    // system32\drivers\etc also makes system32.
    for (const fs::path& dir : {windows / "system32" / "drivers" / "etc", windows / "Downloaded Program Files",
                                windows / "Temp", c / "Program Files" / "Common Files"})
        fs::create_directories(dir);
    std::ofstream(windows / "system32" / "drivers" / "etc" / "hosts") << "127.0.0.1       localhost\r\n";
    const fs::path profiles = c / "Documents and Settings";
    // The user's profile and "All Users" get the same sub-folders. Entries written with "/" make
    // nested folders, such as Local Settings\Temp.
    for (const std::string& profile : {options.user, std::string("All Users")}) {
        const fs::path home = profiles / profile;
        for (const char* sub : {"Desktop", "Favorites", "Cookies", "Start Menu/Programs/Startup", "My Documents",
                                "Application Data", "Local Settings/Temp", "Local Settings/History",
                                "Local Settings/Temporary Internet Files"})
            fs::create_directories(home / sub);
    }
    SeedRegistryDefaults(machine);
}

}  // namespace win
