#pragma once
// One listing per folder for the name pass: a scan probes thousands of definition names in every
// folder of its list, and asking the file system once per probe costs far more than listing each
// folder once and looking the names up without regard to case.
#include <cstdint>
#include <string>
#include <unordered_map>

class FolderNameIndex {
public:
    // Answer as FSO's FileExists / FolderExists would for `sFolder` + "\" + `sName`.
    bool FileExists(const std::string& sFolder, const std::string& sName);
    bool FolderExists(const std::string& sFolder, const std::string& sName);

private:
    enum class Kind : std::uint8_t { File, Folder, Other, Ambiguous };
    struct Listing {
        bool bUsable = false;  // false: every probe goes to the file system
        std::unordered_map<std::string, Kind> Names;  // upper-case long and short names
    };
    // nullptr when the name must be probed on the file system to be answered alike.
    const Kind* Lookup(const std::string& sFolder, const std::string& sName, bool& bAsk);
    const Listing& ListingOf(const std::string& sFolder);

    std::unordered_map<std::string, Listing> Listings;
};
